# The two commands of the README, `make run` and `make test`, and `make package` (the .deb).
.PHONY: run test build package deps

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target holquest holintro

run: build
	./build/release/quest/holquest

# The release build with its tests (among them the install and package tests), its package in
# build/release, the sanitizer build with its tests, then the clang -Werror build with its tests
# and the build a distribution makes (scripts/check-builds.sh).
test: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	ctest --preset release
	cmake --build --preset release --target package
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan
	scripts/check-builds.sh

package: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target package
