# shellcheck shell=bash
# The reader of tools/debian-packages.txt, the one list of the Debian
# packages KOR uses (its first lines say how a group is written):
#   . "$root/tools/lib/debian-packages.sh"
#   kor_debian_packages GROUP [ARCH TRIPLET]
#                   prints the group's packages one a line, each once, in
#                   the file's order; ARCH and TRIPLET fill in {arch} and
#                   {triplet} (tools/lib/arm.sh gives an architecture's
#                   triplet)
#   kor_debian_packages_fill TEMPLATE
#                   prints the file TEMPLATE with each @GROUP@ in it
#                   replaced by the group's packages as a Debian control
#                   field lists them: a comma and a new line between two,
#                   each below the first
# An unknown group, a loop of groups or a group of an architecture asked
# for without one is said on standard error and fails.

kor_debian_packages_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/debian-packages.txt

kor_debian_packages() {  # group [arch triplet]
  awk -v want="$1" -v arch="${2:-}" -v triplet="${3:-}" -v file="$kor_debian_packages_file" '
    function fail(why) {
      if (!bad) printf "%s: %s\n", file, why > "/dev/stderr"
      bad = 1
    }
    function fill(word) {
      if (word ~ /[{}]/) {
        if (arch == "" || triplet == "") { fail("\"" word "\" needs an architecture"); return "" }
        gsub(/\{arch\}/, arch, word)
        gsub(/\{triplet\}/, triplet, word)
        if (word ~ /[{}]/) { fail("\"" word "\": unknown placeholder"); return "" }
      }
      return word
    }
    function expand(name, suffix,    words, n, i, word, sub_suffix, at) {
      if (!(name in group)) { fail("no group \"" name "\""); return }
      if (name in busy) { fail("group \"" name "\" takes in itself"); return }
      busy[name] = 1
      n = split(group[name], words, " ")
      for (i = 1; i <= n; i++) {
        word = fill(words[i])
        if (word == "") continue
        if (word ~ /^@/) {
          word = substr(word, 2)
          sub_suffix = suffix
          at = index(word, ":")
          if (at > 0) {
            sub_suffix = substr(word, at)
            word = substr(word, 1, at - 1)
          }
          expand(word, sub_suffix)
        } else if (!((word suffix) in seen)) {
          seen[word suffix] = 1
          out[++count] = word suffix
        }
      }
      delete busy[name]
    }
    /^[ \t]*(#|$)/ { next }
    {
      at = index($0, ":")
      if (at == 0) { fail("line " NR " is not \"GROUP: PACKAGES\""); next }
      name = substr($0, 1, at - 1)
      gsub(/[ \t]/, "", name)
      group[name] = substr($0, at + 1)
    }
    END {
      if (!bad) expand(want, "")
      if (bad) exit 1
      for (i = 1; i <= count; i++) print out[i]
    }' "$kor_debian_packages_file"
}

kor_debian_packages_fill() {  # template
  local line before group after indent list
  while IFS= read -r line || [ -n "$line" ]; do
    while [[ $line =~ ^([^@]*)@([a-z0-9-]+)@(.*)$ ]]; do
      before=${BASH_REMATCH[1]} group=${BASH_REMATCH[2]} after=${BASH_REMATCH[3]}
      printf -v indent '%*s' "${#before}" ''
      list=$(kor_debian_packages "$group") || return 1
      line=$before${list//$'\n'/$',\n'$indent}$after
    done
    printf '%s\n' "$line"
  done <"$1"
}
