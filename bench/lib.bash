# Helpers the benchmark scripts share; sourced, not run (run-all runs bench/*.sh).

# A work folder in $work, removed at exit.
make_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Seconds of the fastest of three runs of a command, its output dropped: the
# machine's other work only ever adds.
best_of_3() {
  local best="" start t
  for _ in 1 2 3; do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

# A back-end folder DIR holding links to every module of BUILD but the HTML
# renderers: the routes that lay text out themselves.
modules_without_renderers() {
  local build=$1 dir=$2 module
  mkdir -p "$dir"
  for module in "$build"/bin/backends/*.so; do
    [[ $module == *html-renderer* || $module == *html-command-renderer* ]] || ln -s "$(realpath "$module")" "$dir/"
  done
}

# soffice converting files to PDF into $work/soffice in one call, with the profile
# in $work/profile.
soffice_to_pdf() {
  rm -rf "$work/soffice"
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work/soffice" "$@"
}
