# The media server for voice rooms: LiveKit server built from its Go module into build/livekit
# (see tools/install-media-server.sh), and the key and secret that it and devservice share.

MEDIA_SERVER_VERSION := v1.13.5
MEDIA_DIR := $(BUILD)/livekit
MEDIA_SERVER_BIN := $(MEDIA_DIR)/bin/livekit-server
MEDIA_STAMP := $(MEDIA_DIR)/.installed-$(MEDIA_SERVER_VERSION)
MEDIA_CREDENTIALS := $(MEDIA_DIR)/credentials.env

.PHONY: media-server
media-server: $(MEDIA_STAMP) $(MEDIA_CREDENTIALS)

$(MEDIA_STAMP): tools/install-media-server.sh
	@tools/install-media-server.sh $(MEDIA_SERVER_VERSION) $(MEDIA_DIR)

# The local pair for `make run`, made once per checkout (DEVSERVICE_MEDIA_KEY and
# DEVSERVICE_MEDIA_SECRET in the environment take precedence).
$(MEDIA_CREDENTIALS):
	@mkdir -p $(MEDIA_DIR)
	@umask 077 && { echo "DEVSERVICE_MEDIA_KEY=corvane-local"; \
	  echo "DEVSERVICE_MEDIA_SECRET=$$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"; } > $@
