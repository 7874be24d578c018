# Sourced by the package's tests: makes the Debian package of a build with
# CPack, as a user gets it, into a folder of the test's own.
#   package_of_build BUILD_DIR OUT_DIR VERSION   (sets deb to its path, or exits failing)
package_of_build() {
  if ! cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2" >"$2.log" 2>&1; then
    cat "$2.log"
    echo "FAIL cpack"
    exit 1
  fi
  deb="$2/zoruka_${3}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || { ls "$2"; echo "FAIL no $(basename "$deb")"; exit 1; }
}
