# Front door: "make run" plays at the console, "make test" runs every test.
JOBS ?= 2
RELEASE_DIR := build/release
SANITIZE_DIR := build/sanitize

PREFIX ?= /usr/local
DESTDIR ?=
# What the last "make install" installed, for "make uninstall".
MANIFEST := build/install_manifest.txt

.PHONY: all run test test-release test-sanitize deps engine release sanitize bench fuzz libfuzz clean \
        install uninstall deb books tables profile

all: release

deps:
	@tools/deps.sh

# The optimised build uses clang with a recorded profile when clang and
# llvm-profdata are installed, else the default compiler. The profile is
# recorded once (tools/profile_workload.sh: the benchmark positions and those
# of tools/profile_positions.txt); "rm build/pgo/search.profdata; make profile
# release" records it again and recompiles.
PGO_DIR := build/pgo
PROFILE := $(CURDIR)/$(PGO_DIR)/search.profdata

$(RELEASE_DIR)/CMakeCache.txt: | deps
	@if command -v clang++ >/dev/null 2>&1 && command -v llvm-profdata >/dev/null 2>&1; then \
	    $(MAKE) --no-print-directory profile && \
	    CXX=clang++ cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DKOLVO_PROFILE_USE=$(PROFILE); \
	else \
	    cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release; \
	fi

# An instrumented build runs the profile workload (about 20 seconds).
profile: deps
	@if [ ! -f $(PROFILE) ]; then \
	    CXX=clang++ cmake -S . -B $(PGO_DIR) -DCMAKE_BUILD_TYPE=Release -DKOLVO_PROFILE_GENERATE=ON && \
	    cmake --build $(PGO_DIR) -j$(JOBS) --target bench_search && \
	    rm -f $(PGO_DIR)/*.profraw && \
	    LLVM_PROFILE_FILE=$(CURDIR)/$(PGO_DIR)/search-%p.profraw tools/profile_workload.sh $(PGO_DIR) && \
	    llvm-profdata merge -o $(PROFILE) $(PGO_DIR)/search-*.profraw && \
	    if [ -f $(RELEASE_DIR)/Makefile ]; then cmake --build $(RELEASE_DIR) --target clean; fi; \
	fi

$(SANITIZE_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_SANITIZE=ON

# The optimised engine alone: what "make run" and "make tables" need, without
# the unit tests, benchmarks and tools that "make release" builds as well.
engine: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) -j$(JOBS) --target kolvo

release: engine
	cmake --build $(RELEASE_DIR) -j$(JOBS)

sanitize: deps $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j$(JOBS)

run: engine tables
	cd data && ../$(RELEASE_DIR)/kolvo

# Suicide endgame tables in data/stb, generated once (about 25 seconds on a
# core of its own, longer on a shared one); the last file written marks a
# complete set. "rm -rf data/stb" redoes them.
tables: engine
	@tools/make_tables.sh $(RELEASE_DIR)/kolvo data

test-release: release
	cd $(RELEASE_DIR) && ctest --output-on-failure -j$(JOBS)

test-sanitize: sanitize
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

test: test-release test-sanitize

# Long session-fuzzer run on the sanitizer build; failing sessions are kept in
# $(SANITIZE_DIR)/fuzz-faults (run one again with tests/fuzz_sessions.py --replay).
FUZZ_SESSIONS ?= 100000
FUZZ_JOBS ?= 8
FUZZ_SEED ?= 2
fuzz: sanitize
	python3 tests/fuzz_sessions.py $(SANITIZE_DIR)/kolvo --sessions $(FUZZ_SESSIONS) \
	    --jobs $(FUZZ_JOBS) --seed $(FUZZ_SEED) --faults $(SANITIZE_DIR)/fuzz-faults --progress

# libFuzzer on the line handler (clang), seeded with the transcripts' inputs.
LIBFUZZ_DIR := build/libfuzzer
LIBFUZZ_SECONDS ?= 600
LIBFUZZ_JOBS ?= 8
libfuzz: deps
	CXX=clang++ cmake -S . -B $(LIBFUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_LIBFUZZER=ON
	cmake --build $(LIBFUZZ_DIR) -j$(JOBS) --target kolvo_line_fuzzer
	mkdir -p $(LIBFUZZ_DIR)/corpus $(LIBFUZZ_DIR)/crashes
	cp tests/transcripts/*.in $(LIBFUZZ_DIR)/corpus/
	cd $(LIBFUZZ_DIR) && ./kolvo_line_fuzzer -max_total_time=$(LIBFUZZ_SECONDS) -max_len=4096 \
	    -timeout=30 -jobs=$(LIBFUZZ_JOBS) -workers=$(LIBFUZZ_JOBS) -artifact_prefix=crashes/ corpus

bench: release
	@for b in $(RELEASE_DIR)/bench_*; do echo "== $$b"; $$b; done

# The tables are installed with the other data: generated first when missing.
install: release tables
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' $(RELEASE_DIR)/install_manifest.txt > $(MANIFEST)

uninstall:
	@tools/uninstall.sh $(MANIFEST)

# The Debian packages (kolvo, and kolvo-data for the architecture-independent
# data), written to the parent directory, then checked.
# Installs what the package build needs first (as root; else prints the
# apt-get line).
deb:
	@tools/deps.sh deb
	dpkg-buildpackage -us -uc -b
	lintian --fail-on error,warning ../kolvo_*_$$(dpkg --print-architecture).deb ../kolvo-data_*_all.deb

# Regenerates the shipped binary books (self-play; several minutes).
books:
	tools/make_books.sh $(GAMES)

clean:
	rm -rf build
