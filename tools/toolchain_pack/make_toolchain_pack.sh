#!/bin/sh
# Makes a portable toolchain pack archive from the system's own cmake, clang,
# ld.lld and python3 (symbolic links), as the release service publishes it:
#   OUT/cmake-clang-v1-linux-x64.zip and OUT/cmake-clang-v1-linux-x64.zip.sha256
# usage: make_toolchain_pack.sh OUT VERSION [TOP]
# TOP is the archive's top directory ("cmake-clang-v1"; "." packs the pack's
# files at the top level).
set -eu
out=$1
version=$2
top=${3:-cmake-clang-v1}
name=cmake-clang-v1-linux-x64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack=$work/$top
mkdir -p "$pack/bin" "$pack/python/bin"
# Links to the programs themselves, not to whatever pack is first on PATH.
for tool in cmake clang ld.lld; do
  ln -s "$(readlink -f "$(command -v "$tool")")" "$pack/bin/$tool"
done
ln -s "$(readlink -f "$(command -v python3)")" "$pack/python/bin/python3"
printf '{"name": "cmake-clang-v1", "version": "%s"}\n' "$version" > "$pack/dunmere-toolchain.json"
mkdir -p "$out"
rm -f "$out/$name"
(cd "$work" && zip -qry "$out/$name" .)
sha256sum "$out/$name" | cut -d' ' -f1 > "$out/$name.sha256"
