# The desktop host (C++20, Qt 6), its asset table and its tests.

DEB_PACKAGES += g++ cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev \
  libqt6webenginecore6-bin libqt6webengine6-data libqt6dbus6 qt6-qpa-plugins \
  libgl-dev libvulkan-dev libxcb1-dev libbrotli-dev nlohmann-json3-dev libgtest-dev

HOST_BUILD := $(BUILD)/host
HOST_GEN := $(BUILD)/host-gen

.PHONY: host-build host-configure test-host

# The generators rewrite their output only when it changes, so ninja recompiles
# only what the bundle or the settings actually touched.
host-build: client-build $(APT_STAMP)
	@node tools/gen-settings-header.mjs --output $(HOST_GEN)
	@node tools/gen-bridge.mjs --output $(HOST_GEN)
	@node tools/gen-asset-table.mjs --input $(BUILD)/client --output $(HOST_GEN)
	@$(MAKE) --no-print-directory host-configure
	ninja -C $(HOST_BUILD)

host-configure:
	@if [ ! -f $(HOST_BUILD)/build.ninja ]; then \
	  cmake -G Ninja -S host -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=Release -DCORVANE_GEN_DIR=$(CURDIR)/$(HOST_GEN); \
	fi

test-host: host-build
	node --test tools/gen-asset-table.test.mjs tools/gen-bridge.test.mjs
	cd $(HOST_BUILD) && ctest --output-on-failure
	@$(MAKE) --no-print-directory fuzz-host

# Platform services: X11 key grabs, the Secret Service through QtKeychain (which
# loads libsecret at run time); the integration tests start a keyring daemon and
# read it back with secret-tool; xset sets the key repeat rate.
DEB_PACKAGES += libx11-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring libsecret-tools x11-xserver-utils

# Updates: signatures (libsodium), release archives (libarchive); the unit tests
# and `make package` sign with the minisign command.
DEB_PACKAGES += libsodium-dev libarchive-dev minisign

include mk/hostfuzz.mk
