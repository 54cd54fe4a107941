#!/usr/bin/env python3
"""The include graph of the program's sources (tests left out): each file a
node, each #include "..." of a project file an edge. Prints the edges between
the parts and any cycle, among files or among parts; exits 1 on a cycle.
Run from anywhere: scripts/include-graph.py"""
import os, re, subprocess, sys

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
roots=['core','formats','files','cli','window','app']
files=[f for f in subprocess.check_output(['git','ls-files']+roots).decode().split() if f.endswith(('.h','.cpp'))]
g={f:[] for f in files}
for f in files:
    for m in re.finditer(r'^#include "([^"]+)"',open(f).read(),re.M):
        if m.group(1) in g: g[f].append(m.group(1))
def part(f): return '/'.join(f.split('/')[:2]) if f.startswith('core/') else f.split('/')[0]
pg={}
for f,es in g.items():
    for e in es:
        if part(e)!=part(f): pg.setdefault(part(f),set()).add(part(e))
def cyc(graph):
    color={};found=[]
    def dfs(u,stack):
        color[u]=1;stack.append(u)
        for v in graph.get(u,()):
            if color.get(v)==1: found.append(stack[stack.index(v):]+[v])
            elif not color.get(v): dfs(v,stack)
        stack.pop();color[u]=2
    for u in list(graph):
        if not color.get(u): dfs(u,[])
    return found
print('files:',len(files),'file-level cycles:',cyc(g))
print('part edges:',{k:sorted(v) for k,v in sorted(pg.items())})
part_cycles = cyc({k: list(v) for k, v in pg.items()})
print('part-level cycles:', part_cycles)
sys.exit(1 if part_cycles or cyc(g) else 0)
