#!/bin/sh
# Runs one case of cases.lua in Neovim, headless, with the user's
# settings and files kept out: its configuration, data and state folders
# and its home are a temporary folder of the case's own.
#   run.sh NVIM MIRK_LSP CASE
# Exit status 77 (skipped) when Neovim is missing.
set -u
nvim=$1 server=$2 case=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v "$nvim" >/dev/null 2>&1 || { echo "SKIPPED: no Neovim"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mirk-lsp-nvim-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project" "$work/config" "$work/data" "$work/state" "$work/home"
cd "$work/project" || exit 1
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
XDG_CACHE_HOME=$work/home/.cache MIRK_LSP=$server MIRK_LSP_CASE=$case MIRK_LSP_DIR=$work/project \
    timeout 60 "$nvim" --headless -u NONE -i NONE -n -c "luafile $here/cases.lua" </dev/null
