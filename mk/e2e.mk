# End-to-end tests: the real client in Chromium against devservice.

DEB_PACKAGES += chromium

.PHONY: test-e2e
test-e2e: client-build
	@echo "e2e: no suites yet"
