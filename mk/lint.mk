# Lint: ESLint with type information and the React hooks rules, Prettier for TypeScript and CSS,
# clang-format and clang-tidy for the host. `make lint` fails on any finding and prints how long
# each part took; `make format` rewrites the TypeScript, CSS and C++ sources in place.

DEB_PACKAGES += clang-format-16 clang-tidy-16

CLANG_FORMAT := clang-format-16
RUN_CLANG_TIDY := run-clang-tidy-16
PRETTIER_GLOB := '**/*.{ts,tsx,css}'
HOST_CXX_SOURCES = $(shell find host -name '*.cpp' -o -name '*.h')

.PHONY: lint lint-format lint-ts lint-host format

lint: $(NPM_STAMP) $(APT_STAMP)
	@start=$$(date +%s); \
	$(MAKE) -k --no-print-directory lint-format lint-ts lint-host; status=$$?; \
	echo "make lint took $$(( $$(date +%s) - start )) s"; \
	if [ $$status -ne 0 ]; then echo "lint found problems (make format fixes the formatting ones)" >&2; fi; \
	exit $$status

lint-format: $(NPM_STAMP) $(APT_STAMP)
	@start=$$(date +%s); \
	npx prettier --check --log-level warn $(PRETTIER_GLOB) && \
	$(CLANG_FORMAT) --dry-run --Werror $(HOST_CXX_SOURCES); status=$$?; \
	echo "  formatting checked in $$(( $$(date +%s) - start )) s"; exit $$status

lint-ts: $(NPM_STAMP)
	@start=$$(date +%s); \
	npx eslint --max-warnings 0 .; status=$$?; \
	echo "  eslint took $$(( $$(date +%s) - start )) s"; exit $$status

# clang-tidy reads the compile commands of the host build (and its generated headers and moc
# output), so it runs after host-build; only the project's own sources are checked.
lint-host: host-build
	@start=$$(date +%s); \
	$(RUN_CLANG_TIDY) -quiet -p $(HOST_BUILD) '$(CURDIR)/host/(src|tests|bench)/.*\.cpp$$' > $(BUILD)/clang-tidy.log 2>&1; \
	status=$$?; grep -E '(warning|error):' $(BUILD)/clang-tidy.log | sort -u; \
	if [ $$status -ne 0 ]; then echo "clang-tidy failed; the whole log is $(BUILD)/clang-tidy.log" >&2; fi; \
	echo "  clang-tidy took $$(( $$(date +%s) - start )) s"; exit $$status

# Prettier's second pass settles the few call chains whose layout the first pass decided from the
# old line breaks; after it the check passes.
format: $(NPM_STAMP) $(APT_STAMP)
	npx prettier --write --log-level warn $(PRETTIER_GLOB) > /dev/null
	npx prettier --write --log-level warn $(PRETTIER_GLOB) > /dev/null
	$(CLANG_FORMAT) -i $(HOST_CXX_SOURCES)
