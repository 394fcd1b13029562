# Integration tests of the real host under Xvfb, and the start-up benchmark.
# Each test runs the host in a private desktop: Xvfb, the openbox window
# manager (size hints, close requests), a private D-Bus session bus and a fake
# tray host; xdotool, xwininfo and wmctrl look at and act on the window.

DEB_PACKAGES += xvfb dbus openbox wmctrl x11-utils xdotool cmake ninja-build g++ qt6-webengine-dev

HOSTIT_TESTS := $(sort $(wildcard host/tests/integration/*.test.mjs))

.PHONY: test-host-integration
test-host-integration: host-build $(NPM_STAMP) media-server
	@test -n "$(HOSTIT_TESTS)" || { echo "no host integration tests found" >&2; exit 1; }
	node --test --test-concurrency=1 --test-reporter=spec $(HOSTIT_TESTS)
