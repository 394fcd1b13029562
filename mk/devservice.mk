# devservice: the local stand-in for the service.

DEVSERVICE_PORT ?= 8787
# Where `make run` and `make devservice` keep the service's state; empty keeps it in memory only.
DEVSERVICE_DATA_DIR ?= $(BUILD)/devservice-data
DEVSERVICE_TESTS = $(wildcard devservice/test/*.test.ts)

.PHONY: devservice devservice-reset test-devservice
devservice: deps
	DEVSERVICE_PORT=$(DEVSERVICE_PORT) DEVSERVICE_DATA_DIR=$(DEVSERVICE_DATA_DIR) node --import tsx devservice/src/main.ts

# Back to the demo workspace at the next start.
devservice-reset:
	@if [ -n "$(DEVSERVICE_DATA_DIR)" ]; then rm -rf -- "$(DEVSERVICE_DATA_DIR)" && echo "removed $(DEVSERVICE_DATA_DIR)"; fi

test-devservice: $(NPM_STAMP)
	npx tsc --noEmit -p devservice/tsconfig.json
	node --import tsx --test --test-concurrency=1 $(DEVSERVICE_TESTS)
