# The two commands of the README, `make run` and `make test`, and `make package` (the .deb).
.PHONY: run test build package deps test-deps

deps:
	@./scripts/install-deps.sh build

test-deps:
	@./scripts/install-deps.sh test

# The programs and the printer modules as a distribution builds them (Release, no tests, no
# -Werror): the build set of packages is enough.
build: deps
	cmake --preset dist >/dev/null
	cmake --build --preset dist

# holquest's own status, and nothing of make's under its last screen: the shell that runs it
# outlives the signal that ended it (Ctrl+C reaches make too) and then ends make by the same
# signal, so that make, reaping a shell that ended well, reports nothing.
run: build
	@trap : INT TERM HUP QUIT; ./build/dist/quest/holquest; status=$$?; \
	if [ $$status -gt 128 ]; then kill -s $$((status - 128)) $$PPID; exit 0; fi; exit $$status

# The release build with its tests (among them the install and package tests, lintian), the
# packages in build/dist, the sanitizer build with its tests, then the clang -Werror build with its tests
# and the build a distribution makes (scripts/check-builds.sh), then the fuzz targets, each for 30
# seconds, all at once.
test: test-deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	ctest --preset release
	scripts/test-as-user.sh
	cmake --preset dist >/dev/null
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
	cmake --preset dist $(LAB_ADDRESS) >/dev/null
	cmake --build --preset package
