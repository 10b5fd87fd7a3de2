#!/usr/bin/env bash
# The release suite. scripts/release.sh runs twice from this commit, the second time in a
# build directory made afresh, and both runs give the same bytes; then the zip, the Debian
# package, the source archive and SHA256SUMS are checked as their users would use them
# (windows_zip_test.sh, debian_package_test.sh). A tree with uncommitted changes is released
# with --allow-dirty.
#   tests/release/check_release.sh [WORK_DIR]     (default: build-release-check)
# Prints PASS, FAIL or SKIP and a name for each check, and ends with "N passed, M failed, K
# skipped"; exits 1 when any failed.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
work=${1:-build-release-check}
mkdir -p "$work"
work=$(cd "$work" && pwd)

results=$work/results
: >"$results"
record() { tee -a "$results"; }
pass() { echo "PASS $1" | record; }
fail() { echo "FAIL $1: $2" | record; }

# Runs one of the check scripts beside this one; one that ends in error without a FAIL line
# fails all the same.
checks() {  # script, arguments...
  local script=$1 status=0 output
  shift
  output=$(bash "$here/$script" "$@" 2>&1) || status=$?
  printf '%s\n' "$output" | record
  if [ "$status" -ne 0 ] && ! grep -q '^FAIL ' <<<"$output"; then
    fail "$script" "ended with status $status"
  fi
}

flags=()
git diff --quiet HEAD -- || flags+=(--allow-dirty)
release() {  # run name; the first run keeps its build directory, the second starts afresh
  local run=$1
  [ "$run" = b ] && rm -rf "$work/b"
  rm -rf "$work/$run/dist"
  scripts/release.sh "${flags[@]}" --build-dir "$work/$run" --out "$work/$run/dist" \
    >"$work/release-$run.log" 2>&1
}
if ! release a; then
  fail release.MakesEveryFile "scripts/release.sh failed: $(tail -30 "$work/release-a.log")"
else
  pass release.MakesEveryFile
  dist=$work/a/dist
  zip=$(ls "$dist"/zamu-*-windows-x86.zip)
  version=$(basename "$zip" -windows-x86.zip)
  version=${version#zamu-}
  project_version=$(sed -n 's/^project(zamu VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)

  if ! release b; then
    fail release.TwoRunsGiveTheSameBytes "the second run failed: $(tail -30 "$work/release-b.log")"
  else
    differ=""
    [ "$(cd "$dist" && ls)" = "$(cd "$work/b/dist" && ls)" ] || differ+=" the file names;"
    for file in "$dist"/*; do
      cmp -s "$file" "$work/b/dist/$(basename "$file")" || differ+=" $(basename "$file");"
    done
    if [ -z "$differ" ]; then pass release.TwoRunsGiveTheSameBytes
    else fail release.TwoRunsGiveTheSameBytes "the runs differ in:$differ"; fi
  fi

  if (cd "$dist" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.out" 2>&1 &&
    [ "$(wc -l <"$dist/SHA256SUMS")" -eq 3 ]; then
    pass release.Sha256sumsNameEveryArchive
  else
    fail release.Sha256sumsNameEveryArchive "$(cat "$work/sums.out" "$dist/SHA256SUMS")"
  fi

  # The source archive holds exactly the commit's files, under zamu-VERSION/.
  listed=$(tar tzf "$dist/zamu-$version.tar.gz" | grep -v '/$' | sort)
  expected=$(git ls-tree -r --name-only HEAD | sed "s|^|zamu-$version/|" | sort)
  if [ "$listed" = "$expected" ]; then
    pass release.SourceArchiveHoldsTheCommitsFiles
  else
    fail release.SourceArchiveHoldsTheCommitsFiles "$(diff <(echo "$expected") <(echo "$listed") | head)"
  fi

  # Nothing in the zip or the package names a directory of this machine (the second run's
  # build directory differs from the first's, but both are in this tree).
  unpacked=$work/unpacked
  rm -rf "$unpacked"
  mkdir -p "$unpacked/deb"
  unzip -q "$zip" -d "$unpacked" && dpkg-deb -x "$dist/zamu-tools_${version}_amd64.deb" "$unpacked/deb"
  named=$(grep -rlF -e "$PWD" -e "$work" "$unpacked" || true)
  if [ -z "$named" ]; then pass release.NoFileNamesADirectoryOfThisMachine
  else fail release.NoFileNamesADirectoryOfThisMachine "$PWD or $work in: $named"; fi
  rm -rf "$unpacked"

  checks windows_zip_test.sh "$zip" "$version" "$project_version"
  checks debian_package_test.sh "$dist/zamu-tools_${version}_amd64.deb" "$version"
fi

passed=$(grep -c '^PASS ' "$results" || true)
failed=$(grep -c '^FAIL ' "$results" || true)
skipped=$(grep -c '^SKIP ' "$results" || true)
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
