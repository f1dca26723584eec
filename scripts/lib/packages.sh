# Sourced by the scripts: installs the Debian packages a step needs when
# they are missing.  Needs root (or sudo) only when something is missing.

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "==> installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        "${sudo[@]}" apt-get update -q
        "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# What building the OpenStreetMap loader needs.
LOADER_PACKAGES=(libosmium2-dev libprotozero-dev libpq-dev zlib1g-dev libbz2-dev libexpat1-dev)
# What building the engine, the loader and their tests needs.
BUILD_PACKAGES=(g++ cmake make libgtest-dev "${LOADER_PACKAGES[@]}")
# What building and testing the PostgreSQL module needs.
SERVER_PACKAGES=(postgresql-15 postgresql-server-dev-15)
# What building the Debian packages needs.
PACKAGE_PACKAGES=(debhelper devscripts lintian fakeroot dpkg-dev postgresql-server-dev-all)
# What the PostGIS companion velmora_trsp_postgis needs on the server.
POSTGIS_PACKAGES=(postgresql-15-postgis-3)
