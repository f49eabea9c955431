# bash completion for vpn-plugin run by hand: `vpn-plugin COMMAND [NAME] [OPTIONS]`.
#
# Completes the commands, each command's options, the values of the options
# that take one of a small set (the gateway types after -t, the algorithms,
# the states and modes the manual page lists), and the names of existing
# objects where a NAME goes or an option names one: only then is the service
# asked, by the kind's list command, in the JSON form, with standard input
# /dev/null (never a prompt) and CF_VPN_TIMEOUT as set, or 5 seconds when it is
# unset, empty or 0. tests/e2e/test_completion.py checks the words below
# against the executable: its metadata, its option listings and what of each
# option reaches its requests.

# The commands, in the order of the catalogue.
_vpn_plugin_commands=(
  ike-create ipsec-create connection-create gateway-create
  ikes ipsecs connections gateways
  ike ipsec connection gateway
  ike-delete ipsec-delete connection-delete gateway-delete
  ike-update ipsec-update connection-update gateway-update
)

# The options every command takes; those of _vpn_plugin_switches take no value.
_vpn_plugin_common=(-verbose -v -service-endpoint -print-defaults -pd)
_vpn_plugin_switches=" verbose v print-defaults pd "

# The help words that may stand where the NAME goes.
_vpn_plugin_help=(-h -help --h --help)

# The gateway types.
_vpn_plugin_gateway_types=(allSingleContainers allContainerGroups)

# The values of an option (without its dashes) that takes one of a small set,
# as the manual page lists them; the service decides what it accepts.
_vpn_plugin_set_values() {
  case $1 in
    t | type) echo "${_vpn_plugin_gateway_types[@]}" ;;
    as | admin_state) echo up down ;;
    e | encryption) echo aes-128 aes-192 aes-256 3des ;;
    p | pfs) echo group2 group5 group14 ;;
    auth | auth_algorithm) echo sha1 sha256 ;;
    lu | lifetime-units) echo seconds kilobytes ;;
    i | initiator) echo bi-directional response-only ;;
    dpdact | dpd-action) echo hold clear disabled restart restart-by-peer ;;
  esac
}

# Sets own to the options of a command's kind, long name then short one, as
# the create and update commands use them (they accept the other kinds'
# options and ignore them).
_vpn_plugin_own_options() {
  local policy=(-auth_algorithm -auth -description -d -encryption -e -pfs -p
    -lifetime-units -lu -lifetime-value -lv -gateway -g)
  local connection=(-description -d -gateway -g -customer_ip -cip -type -t -admin_state -as
    -dpd-action -dpdact -dpd-interval -dpdint -dpd-timeout -dpdtout -iken -ike -initiator -i
    -ipsecn -ipsec -mtu -m -peer_address -pa -subnets -cs -k)
  local gateway=(-connection_id -connid -space -s -type -t)
  case $1 in
    ike-create | ipsec-create) own=("${policy[@]}") ;;
    ike-update | ipsec-update) own=(-name -n "${policy[@]}") ;;
    connection-create) own=("${connection[@]}") ;;
    connection-update) own=(-name -n "${connection[@]}") ;;
    gateway-create) own=("${gateway[@]}") ;;
    gateway-update) own=(-name -n "${gateway[@]}") ;;
    *) own=() ;;
  esac
}

# What the value of an option (without its dashes) is, when it can be
# completed: the list command of the kind it names, or "set".
_vpn_plugin_value_source() {
  case $1 in
    g | gateway) echo gateways ;;
    ike | iken) echo ikes ;;
    ipsec | ipsecn) echo ipsecs ;;
    *) if [[ -n $(_vpn_plugin_set_values "$1") ]]; then echo set; fi ;;
  esac
}

# The names of the objects that `$1 $2` (the executable, a list command) lists,
# one a line. Only the "name" members of the listed objects count, and only
# names whose escapes are \" \\ or \/: a control or invisible character keeps a
# name out.
_vpn_plugin_names() {
  local timeout=${CF_VPN_TIMEOUT-}
  [[ $timeout =~ ^0*[1-9][0-9]{0,6}$ ]] || timeout=5
  CF_VPN_OUTPUT=json CF_VPN_TIMEOUT=$timeout ZELCORA_TRACE=false \
    command -- "$1" "$2" </dev/null 2>/dev/null | LC_ALL=C awk '
    # The text of a JSON string without its quotes, or "" when it holds
    # another escape.
    function decode(s,    out, i, c) {
      out = ""
      while ((i = index(s, "\\")) > 0) {
        c = substr(s, i + 1, 1)
        if (c != "\"" && c != "\\" && c != "/") return ""
        out = out substr(s, 1, i - 1) c
        s = substr(s, i + 2)
      }
      return out s
    }
    { doc = doc $0 "\n" }
    END {
      if (doc !~ /^[ \t\r\n]*\[/) exit
      # Split at the quotes: odd pieces lie outside strings, even ones inside,
      # once a piece ending in an escaped quote is joined with the next.
      n = split(doc, piece, "\"")
      depth = 0
      for (i = 1; i <= n; i++) {
        outside = piece[i]
        # A string just read was a key of a listed object named "name", and a
        # string follows the colon: that string is the name.
        if (key_is_name && outside ~ /^[ \t\r\n]*:[ \t\r\n]*$/) take = 1
        key_is_name = 0
        depth += gsub(/[[{]/, "&", outside) - gsub(/[]}]/, "&", outside)
        if (++i > n) break
        s = piece[i]
        while (match(s, /\\+$/) && RLENGTH % 2 == 1 && i < n) s = s "\"" piece[++i]
        if (take) {
          name = decode(s)
          if (name != "") print name
          take = 0
        } else if (depth == 2 && s == "name") {
          key_is_name = 1
        }
      }
    }'
}

# Splits the command line up to the cursor as the shell would, without
# expanding anything. Sets words (the words, unquoted, the last one the word
# being completed), open_quote (the quote left open in it, if any),
# before_quote (its unquoted text before that quote) and before_break (its
# unquoted text up to the last word-break character outside quotes:
# readline replaces only what follows).
_vpn_plugin_split() {
  local line=${COMP_LINE:0:COMP_POINT} word="" quote="" c i started=0
  local breaks=${COMP_WORDBREAKS//[\"\' $'\t\n']/}
  words=() before_break="" before_quote=""
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else word+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == \\ && ${line:i+1:1} == [\$\`\"\\] ]]; then
        word+=${line:i+1:1}
        ((i++))
      else
        word+=$c
      fi
    elif [[ $c == [$' \t\n'] ]]; then
      if ((started)); then words+=("$word"); fi
      word="" started=0 before_break=""
    else
      started=1
      if [[ $c == \\ ]]; then
        word+=${line:i+1:1}
        ((i++))
      elif [[ $c == [\"\'] ]]; then
        quote=$c before_quote=$word
      else
        word+=$c
        if [[ -n $breaks && $breaks == *"$c"* ]]; then before_break=$word; fi
      fi
    fi
  done
  words+=("$word")
  open_quote=$quote
}

# Adds to COMPREPLY each candidate that starts with the word being completed,
# written so that readline's insertion gives back the candidate unchanged.
_vpn_plugin_reply() {
  local cur=${words[${#words[@]} - 1]} candidate rest
  for candidate; do
    [[ $candidate == "$cur"* ]] || continue
    if [[ $open_quote == "'" ]]; then
      rest=${candidate:${#before_quote}}
      rest=${rest//\'/\'\\\'\'}
    elif [[ $open_quote == '"' ]]; then
      rest=${candidate:${#before_quote}}
      rest=${rest//\\/\\\\}
      rest=${rest//\"/\\\"}
      rest=${rest//\$/\\\$}
      rest=${rest//\`/\\\`}
      # Outside the quotes, so that history expansion leaves it alone.
      rest=${rest//!/\"\\!\"}
    else
      rest=${candidate:${#before_break}}
      printf -v rest %q "$rest"
    fi
    # Readline closes the open quote after a single match unless the text
    # already ends with that quote character: it is then closed here.
    [[ -n $open_quote && $rest == *"$open_quote" ]] && rest+=$open_quote
    COMPREPLY+=("$rest")
  done
}

_vpn_plugin() {
  local words open_quote before_quote before_break
  COMPREPLY=()
  _vpn_plugin_split
  local cword=$((${#words[@]} - 1))
  local cur=${words[cword]} command=${words[1]-} program=${words[0]}
  if ((cword == 1)); then
    _vpn_plugin_reply "${_vpn_plugin_commands[@]}"
    return
  fi
  [[ " ${_vpn_plugin_commands[*]} " == *" $command "* ]] || return

  local kind=${command%%-*} first_option=3
  [[ $command == *s ]] && first_option=2
  [[ $program == \~/* ]] && program=$HOME/${program:2}

  # The NAME: an existing object's, except for a create.
  if ((first_option == 3 && cword == 2)); then
    if [[ $cur == -* ]]; then
      _vpn_plugin_reply "${_vpn_plugin_help[@]}"
    elif [[ $command != *-create ]]; then
      local names
      mapfile -t names < <(_vpn_plugin_names "$program" "${kind}s")
      _vpn_plugin_reply "${names[@]}"
    fi
    return
  fi

  # The options, read as the Go-style parser reads them: it stops at the
  # first word that is not an option.
  local own i word option="" prefix=""
  _vpn_plugin_own_options "$command"
  for ((i = first_option; i < cword; i++)); do
    word=${words[i]}
    if [[ -n $option ]]; then
      option=""
    elif [[ $word == -?* && $word != -- && $word != ---* ]]; then
      word=${word#-}
      word=${word#-}
      [[ $word == *=* || $_vpn_plugin_switches == *" $word "* ]] || option=$word
    else
      return
    fi
  done
  if [[ -z $option && $cur == -*=* ]]; then
    prefix=${cur%%=*}=
    option=${prefix#-}
    option=${option#-}
    option=${option%=}
  elif [[ -z $option ]]; then
    local options=("${own[@]}" "${_vpn_plugin_common[@]}")
    [[ $cur == --* ]] && options=("${options[@]/#/-}")
    _vpn_plugin_reply "${options[@]}"
    return
  fi
  [[ " ${own[*]} " == *" -$option "* ]] || return
  local source values=() name
  source=$(_vpn_plugin_value_source "$option")
  case $source in
    "") return ;;
    set) read -ra values <<<"$(_vpn_plugin_set_values "$option")" ;;
    *) mapfile -t values < <(_vpn_plugin_names "$program" "$source") ;;
  esac
  local candidates=()
  for name in "${values[@]}"; do candidates+=("$prefix$name"); done
  _vpn_plugin_reply "${candidates[@]}"
}

complete -F _vpn_plugin vpn-plugin
