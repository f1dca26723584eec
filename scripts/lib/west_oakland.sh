# Sourced by the scripts: the small West Oakland extract that Debian's
# python-osmnx-doc package ships.  Map data (c) OpenStreetMap contributors, ODbL.
#
#   west_oakland_fetch DIR   downloads the package into DIR (running
#                            apt-get update first if apt has no lists yet),
#                            unpacks it there and sets WEST_OAKLAND_OSM to
#                            the extract's path.

west_oakland_fetch() {
    local dir="$1" sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    elif id _apt >/dev/null 2>&1; then
        chown _apt "$dir"   # apt downloads as _apt where it can
    fi
    echo "==> fetching python-osmnx-doc (the West Oakland extract)"
    if ! (cd "$dir" && apt-get download -q python-osmnx-doc >/dev/null 2>&1); then
        "${sudo[@]}" apt-get update -q >/dev/null
        (cd "$dir" && apt-get download -q python-osmnx-doc >/dev/null)
    fi
    dpkg -x "$dir"/python-osmnx-doc_*.deb "$dir/package"
    WEST_OAKLAND_OSM="$dir/package/usr/share/doc/python-osmnx-doc/examples/tests/input_data/West-Oakland.osm.bz2"
}
