#!/usr/bin/env bash
# Fetches and unpacks a Debian source package into DESTDIR, once.
#
#   scripts/debian_source.sh PACKAGE[=VERSION] DESTDIR
#
# Prints the path of the unpacked source tree on the last line of stdout.
#
# The machine usually has no deb-src entries, so this runs apt with a private
# configuration kept under DESTDIR/apt: its source lines are made at run time
# from the machine's own apt sources (the same URIs, suites, components and
# keyrings, with the type deb-src), so no mirror is ever written into the
# project. apt checks the downloaded .dsc and tarballs against the hashes in the
# signed Release file of that archive, exactly as for any other download; an
# archive whose signature does not check out makes this fail. A second run with
# the package already unpacked does nothing but print its path.
set -euo pipefail

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $0 PACKAGE[=VERSION] DESTDIR" >&2
  exit 2
fi
package="$1"
mkdir -p "$2"
dest="$(cd "$2" && pwd)"
name="${package%%=*}"
marker="$dest/.$name.source"

# Two builds asking for the same package at once fetch it once.
exec 9>"$dest/.lock"
if command -v flock >/dev/null; then flock 9; fi

if [ -f "$marker" ]; then
  tree="$(cat "$marker")"
  if [ -d "$tree" ]; then
    echo "$tree"
    exit 0
  fi
fi

state="$dest/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"

# Writes one deb-src line for each deb entry of the machine's own sources, in
# both the one-line form (sources.list, *.list) and the deb822 form (*.sources).
derive_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -e 's/#.*//' -e 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && uris != "" && suites != "" && enabled !~ /^[Nn]o$/) {
          opts = (signed != "") ? "[signed-by=" signed "] " : ""
          nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            if (u[i] != "" && s[j] != "") print "deb-src " opts u[i] " " s[j] " " comps
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($0); sub(/:.*/, "", key); gsub(/[ \t]/, "", key)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "components") comps = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = value
      }
      END { flush() }
    ' "$f"
  done
}

derive_sources | awk 'NF && !seen[$0]++' >"$state/sources.list"
if [ ! -s "$state/sources.list" ]; then
  echo "$0: the machine's apt sources name no deb archive to take deb-src lines from" >&2
  exit 1
fi

apt_opts=(
  -o "Dir::Etc::SourceList=$state/sources.list"
  -o "Dir::Etc::SourceParts=$state/parts"
  -o "Dir::State::Lists=$state/lists"
  -o "Dir::Cache=$state/cache"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
  -o "Acquire::Languages=none"
  -o "Debug::NoLocking=true"
)
if [ "$(id -u)" -ne 0 ]; then
  # Without root apt cannot hand downloads to its sandbox user.
  apt_opts+=(-o "APT::Sandbox::User=$(id -un)")
fi

echo "Updating the source indexes in $state" >&2
apt-get "${apt_opts[@]}" -q update >&2

work="$dest/$name"
mkdir -p "$work"
echo "Fetching the source of $package into $work" >&2
(cd "$work" && apt-get "${apt_opts[@]}" -q source "$package") >&2

tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | sort | tail -n 1)"
if [ -z "$tree" ]; then
  echo "$0: apt-get source left no unpacked tree for $package in $work" >&2
  exit 1
fi
echo "$tree" >"$marker"
echo "$tree"
