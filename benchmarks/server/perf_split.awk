# Reads `perf script -F period,ip,sym,dso` of a `perf record -g` and prints
# two Markdown tables: the top functions by self time, and the share of
# each part of a call.  Parts are told apart by shared object and, inside
# the module, by function name; code the compiler inlined counts for the
# function it was inlined into.  The second table also charges time spent
# in the kernel (page faults on fresh memory, unmapping it) and in libc
# (memcpy, malloc) to the first caller in the server or the module.  For
# a kernel sample that caller is exact (the user instruction that entered
# the kernel); for a libc one it comes from the frame-pointer chain and
# may skip a frame, which still lands in the same part.
#
#   perf script ... | awk -v top=15 -f perf_split.awk

function part(dso, symbol) {
    if (dso == "postgres")
        return "server reading (SPI, executor, heap)"
    if (dso ~ /libvelmora_trsp/) {
        if (symbol ~ /^(fetch_edge|fetch_restrict|read_cursor|read_edges|read_restrictions|required_value|edge_id_value|grow_records|is_column_missing|via_path_split|compute_trsp|renumbering_offset|run_engine|adopt_engine_rows|open_cursor|text_to_string|turn_restrict_shortest_path|SPI_|palloc|repalloc|MemoryContext)/)
            return "our readers and driver"
        if (symbol ~ /(storeEdges|renumberNodes|finalizeAdjacency|buildLoopLists|refreshSuccessorRules|buildRuleTable|fillRuleTable|construct_graph|ensureConstructed|GraphDefinition::init|IdMapper|RuleList|__introsort|__insertion_sort|__adjust_heap|_M_fill_assign|_M_default_append)/)
            return "engine build"
        if (symbol ~ /(GraphDefinition::(search|run|explore|restrictionCost|getRestrictionCost|construct_path|assembleResult|releaseSearchState|my_dijkstra|successorOf)|Queue)/)
            return "engine search"
        return "engine, not attributed"
    }
    if (dso ~ /kernel/)
        return "kernel (page faults, unmapping)"
    if (dso ~ /^libc/)
        return "libc (memcpy, malloc, ...)"
    return "other"
}

# Where time is charged when the sample itself falls outside our code.
function passes_through(dso) {
    return dso ~ /kernel/ || dso ~ /^libc/ || dso ~ /^ld-linux/ || dso == "[unknown]"
}

function finish_sample(   i, leaf, charged) {
    if (frames == 0)
        return
    samples += weight
    leaf = dso[1] "|" symbol[1]
    self[leaf] += weight
    self_part[part(dso[1], symbol[1])] += weight
    charged = part(dso[1], symbol[1])
    for (i = 1; i <= frames; i++)
        if (!passes_through(dso[i])) {
            charged = part(dso[i], symbol[i])
            break
        }
    charged_part[charged] += weight
    frames = 0
}

/^ *[0-9]+ *$/ {
    finish_sample()
    weight = $1 + 0
    next
}

/^$/ { finish_sample(); next }

{
    line = $0
    object = "[unknown]"
    if (match(line, /\([^()]*\)$/)) {
        object = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1)
    }
    sub(/.*\//, "", object)
    sub(/^[ \t]*[0-9a-f]+ /, "", line)
    sub(/ +$/, "", line)
    frames++
    dso[frames] = object
    symbol[frames] = line
}

END {
    finish_sample()
    if (samples == 0)
        exit 1
    n = 0
    for (key in self)
        keys[++n] = key
    # Selection sort of the few top entries: awk has no portable sort.
    print "| # | self | object | function | part |"
    print "|--:|-----:|--------|----------|------|"
    for (rank = 1; rank <= top && rank <= n; rank++) {
        best = 0
        for (i = 1; i <= n; i++)
            if (!(keys[i] in shown) && (best == 0 || self[keys[i]] > self[keys[best]]))
                best = i
        shown[keys[best]] = 1
        split(keys[best], item, "|")
        name = item[2] == "[unknown]" ? "(functions without a symbol)" : item[2]
        if (length(name) > 70)
            name = substr(name, 1, 67) "..."
        printf "| %d | %.1f%% | %s | `%s` | %s |\n", rank, 100 * self[keys[best]] / samples,
               item[1], name, part(item[1], item[2])
    }
    print ""
    print "| part of the call | self | with the kernel and libc time it causes |"
    print "|------------------|-----:|-----:|"
    count = split("server reading (SPI, executor, heap);our readers and driver;engine build;engine search;engine, not attributed;kernel (page faults, unmapping);libc (memcpy, malloc, ...);other", order, ";")
    for (i = 1; i <= count; i++)
        if (100 * self_part[order[i]] / samples >= 0.05 || 100 * charged_part[order[i]] / samples >= 0.05)
            printf "| %s | %.1f%% | %.1f%% |\n", order[i], 100 * self_part[order[i]] / samples,
                   100 * charged_part[order[i]] / samples
}
