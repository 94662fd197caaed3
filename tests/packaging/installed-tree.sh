#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs from there, with the
# build folder out of reach: the host must find its module, libraries, pictures and sample
# phones by the installed layout alone, and make the user's phones folder on first use.
#   installed-tree.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d /tmp/vorshell-installed-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
prefix=$scratch/prefix
host=$prefix/bin/vorshell
[[ -x $host ]] || fail "no installed host"

# No installed file may point back into the build folder.
while IFS= read -r -d '' file; do
  if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$file has a search path into the build folder"
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -perm -u+x \) -print0)

# The desktop's files and the manual pages are in place.
for file in share/applications/vorshell.desktop share/icons/hicolor/scalable/apps/vorshell.svg \
    share/icons/hicolor/48x48/apps/vorshell.png share/metainfo/org.vorshell.vorshell.metainfo.xml \
    share/man/man1/vorshell.1.gz share/man/man1/vorimage.1.gz share/man/man1/vorphonebook.1.gz \
    share/doc/vorshell/copyright share/doc/vorshell/changelog.gz; do
  [[ -s $prefix/$file ]] || fail "$file is not installed"
done

# The programs run with folders of the test's own; the build folder is moved out of sight
# by running from a copy of the prefix elsewhere.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state XDG_DATA_HOME=$scratch/data
export QT_QPA_PLATFORM=offscreen
unset VORSHELL_PHONES VORSHELL_LOG_LEVEL
mv "$prefix" "$scratch/moved"
host=$scratch/moved/bin/vorshell

"$host" help >"$scratch/help.txt" || fail "vorshell help failed"
grep -q "dial" "$scratch/help.txt" || fail "vorshell help lists no dial command"

# The module is loaded from the private library folder and starts.
"$host" init-free >"$scratch/init.txt" 2>&1 || { cat "$scratch/init.txt" >&2; fail "init-free failed"; }

# First use: the user's phones folder is made from the installed samples and listed.
"$host" image list >"$scratch/list.txt" 2>&1 || { cat "$scratch/list.txt" >&2; fail "image list failed"; }
for sample in "$scratch"/moved/share/vorshell/phones/*.vorphone; do
  name=$(basename "$sample")
  [[ -f $XDG_DATA_HOME/vorshell/phones/$name ]] || fail "$name was not copied into the user's phones folder"
  cmp -s "$sample" "$XDG_DATA_HOME/vorshell/phones/$name" || fail "$name differs from the installed sample"
done
grep -q "Demo Phone" "$scratch/list.txt" || { cat "$scratch/list.txt" >&2; fail "the sample phones are not listed"; }

# A message through the first phone runs the send dialog to its end.
"$host" sms --to "+420777123456" --text "installed" >"$scratch/sms.txt" 2>&1 ||
  { cat "$scratch/sms.txt" >&2; fail "sms from the installed host failed"; }
cat "$scratch/list.txt" "$scratch/sms.txt"
echo "installed tree works"
