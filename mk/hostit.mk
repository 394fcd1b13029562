# Integration tests of the real host under Xvfb, and the start-up benchmark.

.PHONY: test-host-integration
test-host-integration: host-build
	@echo "host integration: no suites yet"
