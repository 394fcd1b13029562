# Corvane: `make run` starts the product, `make test` runs every suite.
# Both install what they need on a fresh Debian machine (apt-get, npm ci) and
# rebuild only what is out of date.

PROFILE ?= local
export CORVANE_PROFILE := $(PROFILE)
BUILD := build
SHELL := /bin/bash

.DEFAULT_GOAL := help

include mk/deps.mk
include mk/client.mk
include mk/devservice.mk
include mk/host.mk
include mk/e2e.mk
include mk/hostit.mk
include mk/package.mk
include mk/media.mk
include mk/lint.mk

.PHONY: help run test bench clean

help:
	@echo "make run     start devservice and the desktop host (or the browser client without a display)"
	@echo "make test    install what is missing, build everything and run every test suite"
	@echo "make bench   print start-up, memory and bundle-size figures"
	@echo "make lint    eslint, prettier, clang-format and clang-tidy (part of make test); make format fixes formatting"
	@echo "make devservice   run the local service alone"
	@echo "make devservice-reset   forget what was done in make run / make devservice (back to the demo workspace)"

run: deps client-build host-build media-server
	@tools/run.sh

test: deps
	@$(MAKE) -k --no-print-directory lint test-client test-devservice test-host test-host-integration test-e2e
	@echo "all suites passed"

bench: deps client-build host-build media-server
	@tools/bench.sh

clean:
	rm -rf $(BUILD)
