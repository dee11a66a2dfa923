# The frame of the Linux tests that run the programs and the layer's commands of the programs'
# folder, given as $1: sourced by lib_tmux.sh and by the tests that need no terminal. $bin is that
# folder, the registry is the test's own file, and explorer runs the folder's parcella-explorer. The
# rest of the frame is lib_test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/lib_test.sh"

bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd -P)
export PARCELLA_REGISTRY=$work/registry.db

explorer() { "$bin/parcella-explorer" "$@"; }
