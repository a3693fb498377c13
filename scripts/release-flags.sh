# Sourced by build.sh and package.sh: the configure arguments of a Release
# build as a Debian packager makes it, in the array release_flags. CMake's
# Release (-O3) over Debian's hardening flags (dpkg-buildflags, where the
# system has it), warnings as errors. build/ and the .deb's build share them,
# so that the test command packages the build it has tested.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all" DEB_CXXFLAGS_MAINT_STRIP="-g"  # -g: as the build type says
release_flags=(-DCMAKE_BUILD_TYPE=Release -DKTRB_WERROR=ON)
if command -v dpkg-buildflags >/dev/null; then
  release_flags+=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
                  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
