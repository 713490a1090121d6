#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metadata, as written and as
# installed under the application's id, and checks that the licences are
# installed beside them.
#   validate_desktop_files.sh RESOURCES_DIR RESOURCES_INSTALL_SCRIPT CMAKE
# Exits 77 (CTest's skip) when a validator is not installed.
set -euo pipefail
resources=$1
install_script=$2
cmake=$3
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian: desktop-file-utils, appstream)"
        exit 77
    fi
done
desktop-file-validate "$resources/resistor.desktop"
appstreamcli validate --pedantic --no-net "$resources/resistor.metainfo.xml"

# A software centre lists the releases from the metadata: each release of the
# Debian changelog is there, with its date.
while read -r version date; do
    grep -q "<release version=\"$version\" date=\"$date\">" "$resources/resistor.metainfo.xml" || {
        echo "resistor.metainfo.xml lacks the release $version of $date that packaging/changelog has"
        exit 1
    }
done < <(awk '/^resistor \(/ { version = substr($2, 2, length($2) - 2) }
              /^ -- / { cmd = "date -u -d \"" substr($0, index($0, ">") + 3) "\" +%F"; cmd | getline day; close(cmd)
                        print version, day }' "$resources/../packaging/changelog")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
"$cmake" -DCMAKE_INSTALL_PREFIX="$root" -P "$install_script" >/dev/null
id=example.omnichi.resistor
test -f "$root/share/icons/hicolor/32x32/apps/$id.png"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop"
appstreamcli validate-tree --no-net "$root"

# The licences go into the documentation folder, unchanged.
doc=$root/share/doc/resistor
while read -r source installed; do
    cmp "$resources/$source" "$doc/$installed"
done <<'EOF'
../LICENSE                     LICENSE
fonts/ms_sans_serif.COPYRIGHT  fonts/ms_sans_serif.COPYRIGHT
fonts/LiberationSerif.COPYRIGHT fonts/LiberationSerif.COPYRIGHT
EOF
