BUILD ?= build
JOBS  ?= $(shell nproc)
# Rows of the benchmarks that seed a table: make bench VELMOR_BENCH_ROWS=1000000
VELMOR_BENCH_ROWS ?= 100000

.PHONY: deps build run test bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

# The module in its host on the embedded demo database.
run: build
	$(BUILD)/bin/velmor-host --embedded

# Every test; the PostgreSQL suite runs too when VELMOR_TEST_PG is set
# (.ci/run starts a cluster and sets it).
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	bash scripts/install-deps.sh --bench
	VELMOR_BENCH_ROWS=$(VELMOR_BENCH_ROWS) bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
