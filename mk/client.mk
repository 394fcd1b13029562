# The client bundle (Vite) and its unit tests (Vitest).

CLIENT_SOURCES := $(shell find client config tools/settings.mjs -type f 2>/dev/null) vite.config.ts
CLIENT_STAMP := $(BUILD)/client/index.html
# Switching PROFILE rebuilds the bundle even when no source changed.
PROFILE_STAMP := $(BUILD)/.profile-$(PROFILE)

.PHONY: client-build test-client typecheck
client-build: $(CLIENT_STAMP)

$(PROFILE_STAMP):
	@mkdir -p $(BUILD) && rm -f $(BUILD)/.profile-* && touch $@

$(CLIENT_STAMP): $(NPM_STAMP) $(CLIENT_SOURCES) $(PROFILE_STAMP)
	npx vite build --logLevel warn

typecheck: $(NPM_STAMP)
	npx tsc -p tsconfig.json --noEmit

test-client: $(NPM_STAMP) typecheck
	npx vitest run --config vitest.config.ts
