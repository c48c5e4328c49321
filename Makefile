# Shortcuts over the CMake presets.
.PHONY: demo test asan tsan fuzz bench sample clean regress regress-accept package clang check32

demo:
	cmake --preset release >/dev/null
	cmake --build --preset release --target ipfconv
	build/release/ipfconv samples/sample.inf build/sample.txt 0 0 99 60 2 2 1
	cat build/sample.txt

test:
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The tests that run threads, under ThreadSanitizer.
tsan:
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

FUZZ_SECONDS ?= 120
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run.sh build/fuzz/fuzz/fuzz_connrt $(FUZZ_SECONDS)

bench:
	cmake --preset release >/dev/null
	cmake --build --preset release
	bench/run.sh build/release

# Everything built by clang as well, and every file compiled for a 32-bit
# target, both with warnings as errors (a conversion that truncates there).
clang:
	cmake --preset clang
	cmake --build --preset clang

check32:
	cmake --preset release >/dev/null
	tests/check32.sh build/release/generated

# A Debian package, built as a distribution builds (dynamic, PIE, no tests).
package:
	cmake --preset package
	cmake --build --preset package
	cd build/package && cpack -G DEB

sample:
	cmake --build --preset release --target mksample
	build/release/mksample samples/sample.inf

clean:
	rm -rf build

# The layouts pinned in tests/regress: show what differs, or accept it.
regress:
	cmake --build --preset release
	build/release/tests/ipfconv_tests --gtest_filter='Regress.*'

regress-accept:
	cmake --build --preset release
	IPF_REGRESS_ACCEPT=1 build/release/tests/ipfconv_tests --gtest_filter='Regress.*'
