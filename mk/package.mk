# Linux releases of the desktop host: `make package` writes the app folder, its
# signed .tar.gz and latest.json to build/downloads (which `make devservice`
# serves); `make install-user` installs the app folder under ~/.local with a
# desktop entry, a copy that can update itself.

PACKAGE_DIR ?= $(BUILD)/downloads
INSTALL_PREFIX ?= $(HOME)/.local

.PHONY: package install-user

package: host-build
	node tools/package.mjs --binary $(HOST_BUILD)/corvane --out $(PACKAGE_DIR) --release

install-user: host-build
	node tools/package.mjs --binary $(HOST_BUILD)/corvane --out $(BUILD)/install-user
	tools/install-user.sh $(BUILD)/install-user/Corvane $(INSTALL_PREFIX)
