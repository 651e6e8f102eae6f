# The two commands of the README, `make run` and `make test`, and `make package` (the .deb).
.PHONY: run test build package deps

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target holquest holintro

run: build
	./build/release/quest/holquest

# The release build with its tests (among them the install and package tests, lintian), the
# packages in build/package, the sanitizer build with its tests, then the clang -Werror build with its tests
# and the build a distribution makes (scripts/check-builds.sh), then the fuzz targets, each for 30
# seconds, all at once.
test: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	ctest --preset release
	cmake --preset package >/dev/null
	cmake --build --preset package
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan
	scripts/check-builds.sh
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	ctest --preset fuzz

# The packages of a Release build without tests, carrying the laboratory's address given as
# LAB_ADDRESS (-DHOLVENTA_LAB_LINE1=... to -DHOLVENTA_LAB_LINE5=...), or none.
package: deps
	cmake --preset package $(LAB_ADDRESS) >/dev/null
	cmake --build --preset package
