# shellcheck shell=bash
# Debian 12 roots of the project's own: a minimal Debian made with
# debootstrap in a directory, packages installed into it with apt, and
# programs run inside it. Nothing on this machine changes: its package
# architectures, its binfmt_misc handlers and its mounts stay as they are
# (every mount is made in a mount namespace of its own and goes with it).
# Source it after common.sh:
#   . "$root/tools/lib/debian-root.sh"
#
#   kor_root_unusable
#                   prints why roots cannot be made and entered here (with
#                   binfmt_misc handlers of their own), and fails; succeeds
#                   silently when they can
#   kor_root_chroot_unusable
#                   the same for roots entered only with kor_root_chroot
#                   (no user namespace, no foreign programs): prints why
#                   they cannot be made and entered here, and fails
#   kor_root_mirror [security]
#                   the Debian archive (or its security archive) that this
#                   machine's apt sources name
#   kor_root_reachable URL
#                   whether the archive at URL answers (10 s at most)
#   kor_root_ready DIR RECIPE / kor_root_done DIR RECIPE
#                   whether DIR was made by RECIPE (a text naming everything
#                   that went into it, compared as a set of words: the order
#                   its packages are listed in does not count) / records
#                   that it was
#   kor_root_bootstrap DIR MIRROR
#                   a minimal Debian 12 (debootstrap --variant=minbase)
#   kor_root_copy FROM TO
#                   a copy of a root (to make several from one bootstrap)
#   kor_root_sources DIR MIRROR [SECURITY_MIRROR]
#                   its apt sources: bookworm and bookworm-updates, and
#                   bookworm-security from SECURITY_MIRROR when given (its
#                   packages must exist for every architecture of the root:
#                   the security archive carries no armel)
#   kor_root_chroot DIR COMMAND...
#                   runs COMMAND in the root as this machine's root, with
#                   /proc, /dev and the name server; for apt and dpkg
#   kor_root_apt DIR ARGS...
#                   apt-get ARGS in the root, non-interactive, without
#                   recommended packages
#   kor_root_enter DIR [--bind PATH]... [--binfmt NAME]... [--env VAR=VALUE]... -- COMMAND...
#                   runs COMMAND in the root inside a user namespace, with
#                   binfmt_misc handlers of that namespace's own for the
#                   qemu-user-static programs NAME (qemu-arm, qemu-aarch64)
#                   installed in the root, so that the kernel runs foreign
#                   programs there; each PATH of this machine appears at the
#                   same path inside; the environment is only VAR=VALUE
#                   (and PATH, HOME)
#
# Making a root needs root, debootstrap and the network; entering one needs
# user namespaces and, for --binfmt, Linux 6.7 or later (binfmt_misc per
# user namespace). The kernel refuses user namespaces inside a chroot.

kor_root_unusable() {
  if [ "$(uname -s)" != Linux ]; then
    echo "not Linux"
    return 0
  fi
  if [ "$(dpkg --print-architecture 2>/dev/null)" != amd64 ]; then
    echo "this machine is not amd64 (its roots and cross compilers are amd64 ones)"
    return 0
  fi
  if kor_root_in_chroot; then
    echo "running inside a chroot (the kernel refuses user namespaces there)"
    return 0
  fi
  local why
  if ! why=$(unshare --user --map-root-user --mount true 2>&1); then
    echo "no user namespaces here (unshare: ${why:-failed})"
    return 0
  fi
  # The probe runs in a shell of its own inside the namespace.
  # shellcheck disable=SC2016
  if ! why=$(unshare --user --map-root-user --mount sh -c \
               'd=$(mktemp -d) && mount -t binfmt_misc binfmt_misc "$d" && test -e "$d/register"; s=$?; rmdir "$d" 2>/dev/null; exit $s' 2>&1); then
    echo "a user namespace cannot have binfmt_misc handlers of its own on this kernel ($(uname -r); Linux 6.7 or later can)${why:+: $why}"
    return 0
  fi
  # Root, private mounts and debootstrap, as for every root.
  kor_root_chroot_unusable
}

kor_root_chroot_unusable() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not run as root (making a Debian root takes debootstrap and chroot as root)"
    return 0
  fi
  # kor_root_chroot mounts in a mount namespace whose mounts stay private to
  # it; inside a chroot the kernel cannot make them private.
  local why
  if ! why=$(unshare --mount --propagation private true 2>&1); then
    if kor_root_in_chroot; then
      echo "running inside a chroot, where a root's mounts cannot be kept private (${why:-unshare failed})"
    else
      echo "a mount namespace with private mounts cannot be made here (${why:-unshare failed})"
    fi
    return 0
  fi
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "debootstrap is not installed (tools/setup-deps installs it)"
    return 0
  fi
  return 1
}

# Whether this process's root is not the root of its mount namespace. Where
# the first process's root can be read, the two are compared; where it
# cannot (a process of another user, or a sandbox), a chroot shows in that
# no mount of /proc/self/mountinfo is mounted on "/": mounts outside the
# root are left out of it, the namespace's root mount among them.
kor_root_in_chroot() {
  if [ -r /proc/1/root/. ]; then
    [ "$(stat -c %d:%i /)" != "$(stat -c %d:%i /proc/1/root/.)" ]
    return
  fi
  [ -r /proc/self/mountinfo ] || return 1
  ! awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo
}

kor_root_mirror() {
  local want=${1:-main} uri suite
  while read -r uri suite; do
    case "$suite" in
      *-security*) [ "$want" = security ] || continue ;;
      *) [ "$want" = main ] || continue ;;
    esac
    echo "${uri%/}"
    return 0
  done < <(kor_root_apt_sources)
  return 1
}

# "URI SUITE" of every archive in this machine's apt sources, deb822
# (.sources) and one-line (.list) alike.
kor_root_apt_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] && awk '/^URIs:/{u=$2} /^Suites:/{s=$2} /^$/{if(u!="")print u, s; u=""; s=""}
                        END{if(u!="")print u, s}' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] && awk '$1=="deb"{i=2; if($2 ~ /^\[/){while($i !~ /\]$/)i++; i++} print $i, $(i+1)}' "$f"
  done
}

kor_root_reachable() {
  local url=$1 rest host port
  rest=${url#*://}
  host=${rest%%/*}
  port=80
  case "$url" in https://*) port=443 ;; esac
  case "$host" in *:*) port=${host##*:}; host=${host%%:*} ;; esac
  timeout 10 bash -c "exec 3<>/dev/tcp/$host/$port" 2>/dev/null
}

kor_root_ready() {
  [ -f "$1/.kor-root" ] && [ -x "$1/bin/bash" ] &&
    [ "$(kor_root_words <"$1/.kor-root")" = "$(kor_root_words <<<"$2")" ]
}

kor_root_words() {
  tr ' ' '\n' | grep -v '^$' | sort
}

kor_root_done() {
  printf '%s' "$2" >"$1/.kor-root"
}

kor_root_bootstrap() {
  local dir=$1 mirror=$2
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  debootstrap --variant=minbase --include=ca-certificates bookworm "$dir" "$mirror" || return 1
  # No service starts inside, and nothing that would register binfmt
  # handlers of this machine's (binfmt-support) is ever installed.
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  mkdir -p "$dir/etc/apt/preferences.d"
  printf 'Package: binfmt-support\nPin: release *\nPin-Priority: -1\n' >"$dir/etc/apt/preferences.d/kor-no-binfmt-support"
}

kor_root_copy() {
  rm -rf "$2"
  cp -a --reflink=auto "$1" "$2" && rm -f "$2/.kor-root"
}

kor_root_sources() {
  local dir=$1 mirror=$2 security=${3:-}
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } >"$dir/etc/apt/sources.list"
  rm -f "$dir"/etc/apt/sources.list.d/*
}

kor_root_chroot() {
  local dir=$1
  shift
  cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  # The script runs in a shell of its own in the new mount namespace.
  # shellcheck disable=SC2016
  unshare --mount --propagation private --fork -- bash -c '
    dir=$1; shift
    mount -t proc proc "$dir/proc" && mount --rbind /dev "$dir/dev" || exit 1
    exec chroot "$dir" "$@"' kor-root "$dir" "$@"
}

kor_root_apt() {
  local dir=$1
  shift
  kor_root_chroot "$dir" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
    apt-get -y -q -o APT::Install-Recommends=false -o Dpkg::Use-Pty=0 "$@"
}

kor_root_enter() {
  local dir=$1
  shift
  local -a binds=() handlers=() envs=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case "$1" in
      --bind) binds+=("$2"); shift 2 ;;
      --binfmt) handlers+=("$2"); shift 2 ;;
      --env) envs+=("$2"); shift 2 ;;
      *) echo "kor_root_enter: unknown option $1" >&2; return 2 ;;
    esac
  done
  shift
  # Inside: a mount namespace and a process namespace of the user
  # namespace's own (so that /proc can be mounted and every process ends
  # with the command); the handlers name their interpreters by this
  # machine's path into the root, opened once at registration (flag F), so
  # that they serve inside the chroot too. The script runs in a shell of
  # its own in the namespaces.
  # shellcheck disable=SC2016
  unshare --user --map-root-user --mount --pid --fork --kill-child -- bash -c '
    set -e
    dir=$1; nb=$2; nh=$3; ne=$4; shift 4
    binds=("${@:1:nb}"); shift "$nb"
    handlers=("${@:1:nh}"); shift "$nh"
    envs=("${@:1:ne}"); shift "$ne"
    if [ "$nh" -gt 0 ]; then
      mkdir -p "$dir/run/kor-binfmt"
      mount -t binfmt_misc binfmt_misc "$dir/run/kor-binfmt"
      for h in "${handlers[@]}"; do
        conf=$dir/usr/lib/binfmt.d/$h.conf
        [ -r "$conf" ] || { echo "kor_root_enter: no $conf (qemu-user-static in the root)" >&2; exit 1; }
        sed "s|:/usr/|:$dir/usr/|" "$conf" >"$dir/run/kor-binfmt/register"
      done
    fi
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev"
    for b in "${binds[@]}"; do
      mkdir -p "$dir$b"
      mount --rbind "$b" "$dir$b"
    done
    exec chroot "$dir" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LC_ALL=C.UTF-8 "${envs[@]}" "$@"' kor-root-enter \
    "$dir" "${#binds[@]}" "${#handlers[@]}" "${#envs[@]}" "${binds[@]}" "${handlers[@]}" "${envs[@]}" "$@"
}
