#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks what a desktop will find there.
#   check-install.sh CMAKE BUILD_DIR PREFIX APP_ID VERSION
set -eu
cmake=$1 build=$2 prefix=$3 id=$4 version=$5

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/ubrin-test share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/48x48/apps/$id.png \
    share/icons/hicolor/scalable/apps/$id.svg share/man/man6/ubrin-test.6; do
    if [ ! -s "$prefix/$file" ]; then
        echo "missing after install: $file"
        status=1
    fi
done
for size in 16 48; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$icon" ] || continue
    actual=$(identify -format '%wx%h' "$icon")
    if [ "$actual" != "${size}x$size" ]; then
        echo "$icon is $actual, not ${size}x$size"
        status=1
    fi
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate-tree --no-net "$prefix" || status=1

# The installed program answers --version and --help without a display or a window.
out=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/ubrin-test" --version) || status=1
case $out in
*"$version"*) ;;
*) echo "--version printed '$out', not the version $version"; status=1 ;;
esac
QT_QPA_PLATFORM=offscreen "$prefix/bin/ubrin-test" --help | grep -q -- --version || {
    echo "--help does not list --version"
    status=1
}

[ $status -eq 0 ] && rm -rf "$prefix"
exit $status
