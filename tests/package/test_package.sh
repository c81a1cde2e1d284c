#!/usr/bin/env bash
# The Debian packages as a user meets them: they are built and pass lintian (and
# desktop-file-validate and appstreamcli), install with apt, greylab's programs work from
# PATH (the batch command on a picture, the windowed program with its icon under a private X
# server), its manual pages, menu entry, icon and shell completion are where the system
# looks for them, Debian's /usr/bin/python3 imports python3-greylab's module and gives
# greylab-batch's results on a real picture, and purging both leaves nothing behind.
#
# It installs into /usr of the machine it runs on, so it needs root (CI gives it a machine
# of its own) and refuses to touch a greylab the machine already has.
set -euo pipefail
shopt -s inherit_errexit

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# The private X server, the program's start, the waits and log/fail come from the
# end-to-end tier; its e2e_begin is not called, so its EXIT trap stays out and this
# test's own, which also purges the package, is the one that runs.
E2E_TIMEOUT=${PACKAGE_TEST_TIMEOUT:-20}
source "$ROOT/tests/e2e/lib.sh"
E2E_NAME=package

skip() {
    echo "SKIPPED: $*"
    exit 0
}

[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
PACKAGES=(greylab python3-greylab)
for package in "${PACKAGES[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
        skip "$package is already installed here, and this test would remove it"
    fi
done
for tool in lintian desktop-file-validate appstreamcli dpkg-deb apt-get man Xvfb xdotool xprop xwininfo python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh package)"
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/greylab-package.XXXXXX")
INSTALLED=""

finish() {
    local status=$?
    set +e
    stop_tree "$APP_PID"
    stop_tree "$XVFB_PID"
    wait 2>/dev/null
    # A failed run must not leave the package on the machine.
    if [[ -n $INSTALLED ]]; then
        local package
        for package in "${PACKAGES[@]}"; do
            if dpkg-query -W "$package" >/dev/null 2>&1; then
                log "removing $package after the failure"
                DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >/dev/null
            fi
        done
    fi
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# --- build and validate ------------------------------------------------------------------

built=$("$ROOT/scripts/build-package.sh" "${PACKAGE_JOBS:-2}")
mapfile -t DEBS <<<"$built"
DEB=${DEBS[-1]}
VERSION=$(dpkg-deb -f "$DEB" Version)
log "built $DEB (version $VERSION)"
PY_DEB=$(dirname "$DEB")/python3-greylab_${VERSION}_$(dpkg --print-architecture).deb
[[ " ${DEBS[*]} " == *" $PY_DEB "* ]] || fail "no python3-greylab package was built: ${DEBS[*]}"
log "built $PY_DEB"

# Every path the packages hold, without the leading "." (directories end in "/").
dpkg-deb -c "$DEB" | awk '{print substr($6, 2)}' >"$WORK/contents"
dpkg-deb -c "$PY_DEB" | awk '{print substr($6, 2)}' >"$WORK/py-contents"
CONTENTS=$(cat "$WORK/contents" "$WORK/py-contents")

for deb in "$DEB" "$PY_DEB"; do
    log "lintian $(basename "$deb"):"
    lintian --allow-root --fail-on error --display-info "$deb" 2>&1 | tee "$WORK/lintian.txt" ||
        fail "lintian reports errors"
    grep -q '^E:' "$WORK/lintian.txt" && fail "lintian reports errors"
done
grep -q python "$WORK/contents" && fail "the greylab package holds Python files: $(grep python "$WORK/contents")"

# The module where Debian's python3 looks, under the name it imports for its ABI, and the
# stub where type checkers look; the dependencies name greylab's version and the Python
# and numpy the module is built for.
ext_suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
dist_packages=/usr/lib/python3/dist-packages
for path in "$dist_packages/greylab$ext_suffix" "$dist_packages/greylab-stubs/__init__.pyi" \
    /usr/share/doc/python3-greylab/copyright; do
    grep -qx "$path" "$WORK/py-contents" || fail "python3-greylab lacks $path"
done
py_depends=$(dpkg-deb -f "$PY_DEB" Depends)
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for dependency in "greylab (= $VERSION)" "python3 (>= $python_version~)" python3-numpy; do
    [[ ", $py_depends, " == *", $dependency, "* ]] || fail "python3-greylab does not depend on $dependency: $py_depends"
done
log "python3-greylab: greylab$ext_suffix in $dist_packages; Depends: $py_depends"
# The picture libraries greylab-batch links, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$DEB" Depends)
for library in libwebp7 libheif1 libgif7 libjxl0.7; do
    [[ ", $depends, " == *", $library "* || ", $depends, " == *", $library,"* ]] ||
        fail "greylab does not depend on $library: $depends"
done
log "greylab: Depends: $depends"

dpkg-deb -x "$DEB" "$WORK/tree"
DESKTOP_FILE=/usr/share/applications/org.greylab.Greylab.desktop
METAINFO_FILE=/usr/share/metainfo/org.greylab.Greylab.metainfo.xml
log "desktop-file-validate:"
desktop-file-validate "$WORK/tree$DESKTOP_FILE" || fail "the desktop file is not valid"
log "appstreamcli validate --no-net:"
appstreamcli validate --no-net "$WORK/tree$METAINFO_FILE" || fail "the AppStream file is not valid"
# The application id must be the same everywhere a desktop matches them up.
grep -qx 'Icon=org.greylab.Greylab' "$WORK/tree$DESKTOP_FILE" || fail "the desktop file names another icon"
grep -q '<launchable type="desktop-id">org.greylab.Greylab.desktop</launchable>' \
    "$WORK/tree$METAINFO_FILE" || fail "the AppStream file launches another desktop file"
grep -q "<release version=\"$VERSION\"" "$WORK/tree$METAINFO_FILE" ||
    fail "the AppStream file has no release $VERSION"

# --- install -----------------------------------------------------------------------------

# Minimal Debian images keep manual pages out of every package (path-exclude in dpkg's
# configuration); let this package's pages in, as a full system would.
apt_options=()
if grep -Eqs '^[[:space:]]*path-exclude[[:space:]=]+/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    log "dpkg excludes manual pages here; installing with --path-include=/usr/share/man/*"
    apt_options+=(-o 'Dpkg::Options::=--path-include=/usr/share/man/*')
fi
INSTALLED=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${apt_options[@]}" "$DEB" "$PY_DEB" ||
    fail "apt-get could not install the packages"
log "installed"

# --- the programs from PATH --------------------------------------------------------------

for program in greylab greylab-batch; do
    [[ $(command -v "$program") == /usr/bin/$program ]] ||
        fail "$program on PATH is '$(command -v "$program")', not the package's /usr/bin/$program"
done

version_line=$(greylab-batch --version)
[[ $version_line == "greylab-batch $VERSION" ]] || fail "greylab-batch --version says '$version_line'"
log "greylab-batch --version: $version_line"

python3 "$ROOT/tests/e2e/fixture.py" source "$WORK/in.bmp" 37 23 1
python3 "$ROOT/tests/e2e/fixture.py" expect "$WORK/in.bmp" "$WORK/expected.bmp" grey
(cd "$WORK" && greylab-batch --steps grey -o out.bmp in.bmp) || fail "greylab-batch failed"
cmp "$WORK/out.bmp" "$WORK/expected.bmp" || fail "greylab-batch's grey picture is not the expected one"
log "greylab-batch --steps grey: the grey picture, byte for byte"
# A file of each kind the Debian libraries read (WebP, HEIC, AVIF, GIF, JPEG XL), made by
# their own encoders, read by the installed program as their own decoders read it.
/usr/bin/python3 "$ROOT/tests/batch/test_webp_heif_gif_jxl.py" /usr/bin/greylab-batch \
    WebpHeifGifJxlTest || fail "the installed greylab-batch misreads WebP, HEIF, GIF or JPEG XL"
log "greylab-batch reads WebP, HEIC, AVIF, GIF and JPEG XL as their own decoders do"

# The module as Debian's python3 imports it, isolated from PYTHONPATH and the user's site:
# on a real picture (the gallery's scene), every step list of the gallery gives the
# gallery's pixels, and written as PNG the very bytes greylab-batch writes.
cp "$ROOT/gallery/"*.png "$WORK/"
(cd "$WORK" && env -i PATH=/usr/bin:/bin /usr/bin/python3 -I - <<'PY') || fail "the installed module does not give greylab-batch's results"
import subprocess
import numpy as np
import greylab

assert greylab.__file__.startswith("/usr/lib/python3/dist-packages/"), greylab.__file__
scene = greylab.read("scene.png")
assert scene.shape[2] == 3 and scene.dtype == np.uint8, scene.shape
renders = {"grey": "grey", "threshold-100": "grey,threshold=100",
           "threshold-160": "grey,threshold=160"}
renders.update({f"filter-{m.short_name}": f"grey,filter={m.short_name}" for m in greylab.masks})
for name, steps in renders.items():
    result = greylab.run("scene.png", steps)
    assert np.array_equal(result, greylab.read(f"{name}.png")[:, :, 0]), name
    greylab.write(f"python-{name}.png", result)
    subprocess.run(["greylab-batch", "--steps", steps, "-o", f"batch-{name}.png", "scene.png"],
                   check=True)
    assert open(f"python-{name}.png", "rb").read() == open(f"batch-{name}.png", "rb").read(), name
try:
    greylab.read("missing.png")
    raise AssertionError("no failure for a missing file")
except greylab.FileError as error:
    assert str(error) == "Cannot open file missing.png.", error
print(f"[package] {greylab.__file__}: {len(renders)} step lists on the gallery's "
      f"{scene.shape[1]} x {scene.shape[0]} scene as the gallery and greylab-batch have them")
PY

# The windowed program on a private X server, started by name as the menu entry does.
start_xvfb
GREYLAB=greylab
e2e_start_program
log "greylab shows its main window ($MAIN_WIN)"

# The window's icon must be greylab's own: at 16 px, one pixel from each of the drawing's
# parts (frame, the lightest and darkest grey steps, white, black), as 0xAARRGGBB.
xprop -id "$MAIN_WIN" -notype 32c _NET_WM_ICON >"$WORK/icon.txt"
python3 - "$WORK/icon.txt" <<'PY' || fail "the main window has no greylab icon"
import sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit(f"no _NET_WM_ICON: {text.strip()}")
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
icons, i = {}, 0
while i + 2 <= len(values):
    width, height = values[i], values[i + 1]
    icons[(width, height)] = values[i + 2 : i + 2 + width * height]
    i += 2 + width * height
print("[package] window icon sizes:", " ".join(f"{w}x{h}" for w, h in sorted(icons)))
if (16, 16) not in icons:
    sys.exit("no 16 x 16 icon")
expected = {(1, 8): 0xFF3465A4, (4, 2): 0xFFF2F2F2, (4, 13): 0xFF2C2C2C,
            (11, 3): 0xFFFFFFFF, (11, 12): 0xFF000000}
for (x, y), argb in expected.items():
    actual = icons[(16, 16)][y * 16 + x]
    if actual != argb:
        sys.exit(f"16 px icon at ({x}, {y}): {actual:#010x}, expected {argb:#010x}")
PY
log "the main window's icon is greylab's"
stop_tree "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# --- what the system finds ---------------------------------------------------------------

for page in greylab greylab-batch; do
    path=$(man -w "$page") || fail "man does not find $page(1)"
    [[ $path == /usr/share/man/man1/$page.1.gz ]] || fail "man finds $page(1) at $path"
    MANWIDTH=80 man "$page" 2>"$WORK/man-warnings.txt" | grep -q '^EXIT STATUS' ||
        fail "$page(1) has no EXIT STATUS section"
    [[ ! -s $WORK/man-warnings.txt ]] || fail "$page(1) renders with warnings: $(cat "$WORK/man-warnings.txt")"
    log "man -w $page: $path"
done

exec_line=$(sed -n 's/^Exec=//p' "$DESKTOP_FILE")
exec_program=${exec_line%% *}
[[ $(command -v "$exec_program") == /usr/bin/greylab ]] ||
    fail "the menu entry runs '$exec_program', which is not the package's greylab"
icon_name=$(sed -n 's/^Icon=//p' "$DESKTOP_FILE")
for icon in scalable/apps/$icon_name.svg 16x16/apps/$icon_name.png 48x48/apps/$icon_name.png \
    256x256/apps/$icon_name.png; do
    [[ -s /usr/share/icons/hicolor/$icon ]] || fail "the menu entry's icon $icon is not in hicolor"
done
log "the menu entry runs $(command -v "$exec_program") with the icon $icon_name"

# Completion as an interactive shell finds it, for a table of command lines.
declare -A completions=(
    ["greylab-batch --ste"]="--step --steps"
    ["greylab-batch -s "]="filter= gray grey threshold="
    ["greylab-batch --step filter=sob"]="sobel-x sobel-y"
    ["greylab-batch --steps grey,f"]="grey,filter="
    ["greylab-batch --steps=grey,filter=lap"]="laplacian-1 laplacian-2"
    ["greylab-batch -s filter="]="frei-chen-x frei-chen-y laplacian-1 laplacian-2 prewitt-x prewitt-y smooth sobel-x sobel-y unsharp"
    ["greylab-batch -d "]="folder"
    ["greylab-batch "]="Lower.bmp UPPER.BMP folder phone.HEIC photo.JPG scan.tiff still.webp"
    ["greylab-batch --format "]="avif bmp jpeg pgm png pnm ppm tiff webp"
)
mkdir "$WORK/completion" "$WORK/completion/folder"
touch "$WORK/completion/Lower.bmp" "$WORK/completion/UPPER.BMP" "$WORK/completion/photo.JPG" \
    "$WORK/completion/scan.tiff" "$WORK/completion/notes.txt" "$WORK/completion/phone.HEIC" \
    "$WORK/completion/still.webp"
lines=("${!completions[@]}")
mapfile -t answers < <(cd "$WORK/completion" && bash "$HERE/complete.sh" "${lines[@]}")
for i in "${!lines[@]}"; do
    [[ ${answers[i]} == "${completions[${lines[i]}]}" ]] ||
        fail "completing '${lines[i]}' offers '${answers[i]}', not '${completions[${lines[i]}]}'"
done
log "bash completes options, steps, masks, folders and picture files (${#lines[@]} cases)"

# --- remove ------------------------------------------------------------------------------

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${PACKAGES[@]}" >/dev/null ||
    fail "apt-get could not remove the packages"
INSTALLED=""
for package in "${PACKAGES[@]}"; do
    if dpkg-query -W "$package" >/dev/null 2>&1; then fail "dpkg still knows $package after the purge"; fi
done
left=()
while IFS= read -r path; do
    [[ $path == */ ]] && continue # folders are shared with other packages
    [[ -e $path || -L $path ]] && left+=("$path")
done <<<"$CONTENTS"
for folder in /usr/share/doc/greylab /usr/share/doc/python3-greylab "$dist_packages/greylab-stubs"; do
    [[ -e $folder ]] && left+=("$folder/")
done
((${#left[@]} == 0)) || fail "left behind after the purge: ${left[*]}"
log "purged: none of the packages' $(grep -vc '/$' <<<"$CONTENTS") files is left in /usr"
log "PASS"
