# End-to-end tests: the real client in Debian's Chromium (playwright-core),
# against devservice where a test needs the service.

DEB_PACKAGES += chromium fonts-dejavu-core fonts-noto-color-emoji

E2E_TESTS = $(wildcard tests/e2e/*.test.ts)

.PHONY: test-e2e
test-e2e: $(NPM_STAMP) client-build media-server
	node --import tsx --test --test-concurrency=1 $(E2E_TESTS)
