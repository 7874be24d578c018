# Sourced by the scripts that configure a build folder of their own: ccache
# compiles through when it is installed, so that a second run is quick.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
