# The Debian packages: built from a copy of the tree (dpkg-buildpackage writes beside the source)
# as the README says, the build's own tests included, checked by lintian (no error, no warning),
# installed into this machine with apt-get, and the autopkgtest scripts of debian/tests run
# against the installed packages. They run here directly, without the autopkgtest runner, which
# would need a testbed of its own. The packages are removed again at the end so that later stages
# build against the tree alone.
set -euo pipefail
packages=(libxsub1 libxsub-dev xsub python3-xsub)
if ((EUID == 0)); then as_root=(); else as_root=(sudo); fi
# Another package manager at work on the machine holds apt's lock for a while: wait for it (up to
# XSUB_APT_LOCK_SECONDS) rather than fail.
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive
  apt-get -o "DPkg::Lock::Timeout=${XSUB_APT_LOCK_SECONDS:-600}")
work=$(mktemp -d)
cleanup() {
  "${apt_get[@]}" remove -y -q "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/libxsub"
if [[ -e .git ]] && command -v git >/dev/null; then
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/libxsub"
else
  tar --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$work/libxsub"
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$work/libxsub" &&
  DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
  { tail -n 60 "$work/build.log"; exit 1; }
for deb in "$work"/*.deb; do dpkg-deb -f "$deb" Package Depends; done

lintian --fail-on error,warning --display-info "$work"/*.changes

"${apt_get[@]}" install -y -q "$work"/*.deb >/dev/null
mkdir "$work/tests"
for test in c-host python-import convert-subrip; do
  mkdir "$work/tests/$test"
  (cd / && AUTOPKGTEST_TMP="$work/tests/$test" sh "$work/libxsub/debian/tests/$test")
done
