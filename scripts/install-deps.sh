#!/usr/bin/env bash
# Installs the Debian 12 packages that a build needs, skipping those already present.
# Usage: scripts/install-deps.sh [base|test|asan|tsan|lint|bench|fuzz|package]...
set -euo pipefail

base=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libhwy-dev fonts-dejavu-core libpng-dev libjpeg62-turbo-dev libtiff-dev libexif-dev zlib1g-dev
      libwebp-dev libheif-dev libgif-dev libjxl-dev
      librsvg2-bin pybind11-dev python3-dev python3-numpy)
test=(libgtest-dev xvfb xdotool x11-utils xauth imagemagick python3 python3-pytest python3-pyatspi
      dbus-daemon parallel libjpeg-turbo-progs netpbm python3-pil rsync openssh-client time strace
      webp libheif-examples libjxl-tools giflib-tools
      openssh-server munge slurm-client slurmctld slurmd python3-dask python3-distributed)
asan=(clang libclang-rt-14-dev)
tsan=(clang libclang-rt-14-dev)
lint=(clang-format clang-tidy)
bench=(libbenchmark-dev libopencv-dev imagemagick hyperfine python3 libvips-tools libvips-dev python3-opencv
       webp libheif-examples python3-scipy python3-skimage python3-dask python3-distributed)
fuzz=(clang libclang-rt-14-dev)
package=(scdoc gzip dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion
         xvfb xdotool x11-utils python3 python3-venv python3-pip python3-setuptools python3-wheel
         python3-pytest python3-dask python3-distributed)

wanted=()
for group in "${@:-base}"; do
  declare -n list="$group"
  wanted+=("${list[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Say exactly what is about to run, before it runs.
update=($sudo apt-get update -qq)
install=($sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}")
echo "Installing the missing packages: ${missing[*]}"
echo "+ ${update[*]}"
"${update[@]}"

# A package's install scripts start its service (sshd, munged, slurmctld, slurmd, rsync)
# unless /usr/sbin/policy-rc.d refuses. The tests start their own daemons, on 127.0.0.1 and
# from their own folders, so nothing is started here: a policy that refuses everything stands
# for this install only, and goes again however the install ends. One that was already there
# is the machine's own and stays as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  remove_policy() { $sudo rm -f "$policy"; }
  trap remove_policy EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  echo "+ $policy: exit 101 (no service starts during this install)"
  printf '#!/bin/sh\n# Left by greylab scripts/install-deps.sh while it installs.\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
fi
echo "+ ${install[*]}"
"${install[@]}"
