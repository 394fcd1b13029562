# devservice: the local stand-in for the service.

DEVSERVICE_PORT ?= 8787
DEVSERVICE_TESTS = $(wildcard devservice/test/*.test.ts)

.PHONY: devservice test-devservice
devservice: deps
	DEVSERVICE_PORT=$(DEVSERVICE_PORT) npx tsx devservice/src/main.ts

test-devservice: $(NPM_STAMP)
	npx tsc --noEmit -p devservice/tsconfig.json
	node --import tsx --test --test-concurrency=1 $(DEVSERVICE_TESTS)
