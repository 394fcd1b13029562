# The desktop host (C++20, Qt 6), its asset table and its tests.

.PHONY: host-build test-host
host-build: client-build
	@echo "host: not built yet"

test-host:
	@echo "host: no suites yet"
