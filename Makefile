# Shortcuts over the CMake presets.
.PHONY: demo test asan tsan fuzz bench sample clean regress regress-accept package clang check32 windows windows-test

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

# The two Windows programs, cross-compiled with mingw-w64 and linked
# statically (packaging/windows), in a zip with the README and the licence.
windows:
	packaging/windows/deps.sh build/windows-deps
	cmake --preset windows
	cmake --build --preset windows
	version=$$(sed -n 's/^#define IPF_VERSION "\(.*\)"/\1/p' build/windows/generated/version.h) && \
	folder=ipfconv-$$version-windows-x64 && \
	rm -rf build/windows/zip && mkdir -p build/windows/zip/$$folder && \
	x86_64-w64-mingw32-strip -o build/windows/zip/$$folder/ipfconv.exe build/windows/ipfconv.exe && \
	x86_64-w64-mingw32-strip -o build/windows/zip/$$folder/ipfdoc.exe build/windows/ipfdoc.exe && \
	cp README.md NEWS.md build/windows/zip/$$folder/ && cp LICENSE build/windows/zip/$$folder/LICENSE.txt && \
	cd build/windows/zip && cmake -E tar cf ../../$$folder.zip --format=zip $$folder

# The Windows build under Wine: its unit tests, then the zip's programs,
# unpacked into a folder of a non-ASCII name, against the Linux ones on
# every corpus book, byte for byte.
windows-test: windows
	cmake --preset release >/dev/null
	cmake --build --preset release
	ctest --preset windows
	rm -rf build/windows/prüfung-試験 && mkdir build/windows/prüfung-試験
	cd build/windows/prüfung-試験 && cmake -E tar xf ../../ipfconv-*-windows-x64.zip
	tests/windows/compare.sh build/release build/windows/prüfung-試験/ipfconv-*-windows-x64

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
