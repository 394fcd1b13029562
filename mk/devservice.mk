# devservice: the local stand-in for the service.

DEVSERVICE_PORT ?= 8787

.PHONY: devservice test-devservice
devservice: deps
	DEVSERVICE_PORT=$(DEVSERVICE_PORT) npx tsx devservice/src/main.ts

test-devservice: $(NPM_STAMP)
	@echo "devservice: no suites yet"
