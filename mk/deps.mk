# Debian and npm packages. Each mk/*.mk adds the Debian packages it needs to
# DEB_PACKAGES; `deps` installs the ones that are missing and runs `npm ci`
# when package-lock.json is newer than node_modules.

DEB_PACKAGES += ca-certificates

APT_STAMP := $(BUILD)/.apt-stamp
NPM_STAMP := node_modules/.package-lock.json

.PHONY: deps
deps: $(APT_STAMP) $(NPM_STAMP)

$(APT_STAMP): mk/deps.mk $(wildcard mk/*.mk)
	@mkdir -p $(BUILD)
	@missing=$$(for p in $(sort $(DEB_PACKAGES)); do \
	    dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -q '^install ok installed$$' || echo "$$p"; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "installing Debian packages:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi; \
	  $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q --no-install-recommends $$missing; \
	fi
	@touch $@

$(NPM_STAMP): package.json package-lock.json
	npm ci --no-audit --no-fund
	@touch $@
