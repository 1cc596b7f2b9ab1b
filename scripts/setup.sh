#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing: "run" what building and
# running the program needs, "package" that and what the man pages and the
# Debian package need, "test" (the default) all that and what the tests,
# benchmarks and fuzzing need.
set -euo pipefail
set_name=${1:-test}
run=(g++ cmake make pkg-config libncurses-dev liblhasa-dev libsqlite3-dev python3 libanthy-dev
     anthy-common libkkc-dev libkkc-data libglib2.0-dev libgee-0.8-dev libjson-glib-dev)
package=("${run[@]}" scdoc dpkg-dev file lintian)
test=("${package[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux lhasa libarchive-tools jlha-utils
      clang-19 libclang-rt-19-dev locales time man-db groff-base 7zip strace procps tzdata
      openjdk-17-jdk-headless mozc-server mozc-data emacs-mozc-bin)
case "$set_name" in
  run) need=("${run[@]}") ;;
  package) need=("${package[@]}") ;;
  test) need=("${test[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|package|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# Mozc's server does not run as root: the tests run it as this user.
if [ "$set_name" = test ] && ! getent passwd zamorax-test >/dev/null; then
  $SUDO useradd --system --no-create-home --shell /usr/sbin/nologin zamorax-test
fi
# A UTF-8 locale for the terminal tests.
if [ "$set_name" = test ] && ! locale -a 2>/dev/null | grep -qiE '^(C\.utf-?8|en_US\.utf-?8)$'; then
  $SUDO sed -i 's/^# *en_US.UTF-8/en_US.UTF-8/' /etc/locale.gen && $SUDO locale-gen >/dev/null
fi
