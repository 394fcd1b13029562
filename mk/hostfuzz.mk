# libFuzzer targets of the host's display-free transfer and update checks (host/fuzz),
# built with clang and run for a bounded time each from `make test-host`.
# xdg-utils provides xdg-open, the host's default-browser opener; the transfer
# integration tests make a self-signed certificate with openssl.

DEB_PACKAGES += clang libclang-rt-14-dev xdg-utils openssl

HOST_FUZZ_BUILD := $(BUILD)/host-fuzz
HOST_FUZZ_TARGETS := sanitize_file_name transfer_url multipart update_manifest
FUZZ_SECONDS ?= 20

.PHONY: fuzz-host
fuzz-host: $(APT_STAMP)
	@if [ ! -f $(HOST_FUZZ_BUILD)/build.ninja ]; then \
	  CXX=clang++ cmake -G Ninja -S host/fuzz -B $(HOST_FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi
	ninja -C $(HOST_FUZZ_BUILD)
	@set -e; for target in $(HOST_FUZZ_TARGETS); do \
	  corpus=$(HOST_FUZZ_BUILD)/corpus/$$target; log=$(HOST_FUZZ_BUILD)/$$target.log; \
	  mkdir -p $$corpus; \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s"; \
	  dict=; if [ -f host/fuzz/$$target.dict ]; then dict=-dict=host/fuzz/$$target.dict; fi; \
	  if ! $(HOST_FUZZ_BUILD)/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$dict \
	      -artifact_prefix=$(HOST_FUZZ_BUILD)/$$target- $$corpus host/fuzz/seeds/$$target > $$log 2>&1; then \
	    tail -n 40 $$log; echo "fuzz_$$target failed; the crashing input is in $(HOST_FUZZ_BUILD)/" >&2; exit 1; \
	  fi; \
	  grep -E '^stat::number_of_executed_units' $$log | sed "s/^/  $$target /"; \
	done
