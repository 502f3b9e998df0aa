# Sourced by clean_install_check.sh: where this machine's apt takes Debian from.

# apt_mirror SUITE [APT_DIR]: prints the first URI that the apt sources under APT_DIR (default
# /etc/apt) give for SUITE's own packages (not its -updates or -security), from sources.list
# and sources.list.d/*.list (one-line form) and sources.list.d/*.sources (deb822 form, stanzas
# with "Enabled: no" left out); fails when none does.
apt_mirror() {
  local suite=$1 dir=${2:-/etc/apt} file uri
  local files=()
  [[ -f "$dir/sources.list" ]] && files+=("$dir/sources.list")
  for file in "$dir"/sources.list.d/*.list "$dir"/sources.list.d/*.sources; do
    [[ -f "$file" ]] && files+=("$file")
  done
  for file in "${files[@]}"; do
    if [[ "$file" == *.sources ]]; then
      uri=$(awk -v suite="$suite" '
        BEGIN { RS = ""; FS = "\n" }
        {
          types = uris = suites = ""; enabled = "yes"
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^#/ || $i !~ /:/) continue
            key = tolower(substr($i, 1, index($i, ":") - 1))
            value = " " substr($i, index($i, ":") + 1) " "
            gsub(/[ \t]+/, " ", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "enabled") enabled = tolower(value)
          }
          if (enabled !~ /^ *no *$/ && types ~ / deb / && suites ~ (" " suite " ")) {
            split(uris, found, " ")
            print found[1]
            exit
          }
        }' "$file")
    else
      uri=$(awk -v suite="$suite" '
        { sub(/#.*/, "") }
        $1 == "deb" {
          i = 2
          if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
          if ($(i + 1) == suite) { print $i; exit }
        }' "$file")
    fi
    if [[ -n "$uri" ]]; then
      echo "${uri%/}"
      return 0
    fi
  done
  echo "no apt source under $dir gives Debian's $suite" >&2
  return 1
}
