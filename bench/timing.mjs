// The timing and the rounds of the side-by-side scripts. Each comparison
// alternates its two sides over several rounds (ours first in one round, the
// peer first in the next), so that a busy moment of a shared machine falls on
// both sides alike, and prints each side's min and median and the speed-up
// (the peer's time over ours) of each round, its min and median.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Mean microseconds per run of fn over at least minMs of wall time, after
// three warm-up runs.
export function time (fn, minMs = 1000) {
  for (let i = 0; i < 3; i++) fn();
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  const limit = BigInt(minMs) * 1000000n;
  while (elapsed < limit) {
    fn();
    runs += 1;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / 1000 / runs;
}

// Rounds of a comparison (NUV_COMPARE_ROUNDS, default 5) and the time each
// side spends on one operation per round (NUV_COMPARE_SECONDS, default 1).
export const rounds = Math.max(1, Number(process.env.NUV_COMPARE_ROUNDS ?? 5));
export const secondsPerRound = Math.max(0.05, Number(process.env.NUV_COMPARE_SECONDS ?? 1));

const toMicros = (b) => b.real_time * { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];

// Runs the benchmark program once; its figures as microseconds of real time
// per benchmark name.
export function runBench (program, args = [], env = {}) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'nuv-compare-'));
  try {
    const out = path.join(dir, 'bench.json');
    // Its own report (and the machine description on stderr) only when it fails.
    const run = spawnSync(program, [...args, `--benchmark_min_time=${secondsPerRound}`,
      `--benchmark_out=${out}`, '--benchmark_out_format=json'],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 24 });
    if (run.status !== 0) {
      process.stderr.write(`${run.stdout}${run.stderr}`);
      throw new Error(`${path.basename(program)} failed (${run.status ?? run.signal})`);
    }
    const figures = {};
    for (const b of JSON.parse(readFileSync(out, 'utf8')).benchmarks) figures[b.name] = toMicros(b);
    return figures;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Runs the benchmark program only for what it writes before it times
// anything (its dump, with the environment given), listing its benchmarks.
export function runDump (program, env) {
  const run = spawnSync(program, ['--benchmark_list_tests=true'],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'inherit'] });
  if (run.status !== 0) throw new Error(`${path.basename(program)} failed (${run.status ?? run.signal})`);
}

// Runs both sides `rounds` times, alternating which goes first; each side
// returns its figures of one round (name -> microseconds).
export async function alternate (ours, theirs) {
  const samples = { ours: [], theirs: [] };
  for (let r = 0; r < rounds; r++) {
    const sides = r % 2 === 0 ? ['ours', 'theirs'] : ['theirs', 'ours'];
    for (const side of sides) samples[side].push(await (side === 'ours' ? ours(r) : theirs(r)));
    process.stderr.write(`round ${r + 1} of ${rounds} done\n`);
  }
  return samples;
}

export function minMedian (values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return { min: v[0], median: v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2 };
}

// Prints one line per row { label, ours, theirs, target }: ours and theirs
// name a figure of their side's round (or are functions of it), target is
// the least speed-up asked for (null for none). Returns whether every target
// was met by the median speed-up.
export function report (samples, rows) {
  const pick = (figures, key) => (typeof key === 'function' ? key(figures) : figures[key]);
  const f = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1));
  const pair = (values) => {
    const s = minMedian(values);
    return `${f(s.min)} / ${f(s.median)}`;
  };
  const width = Math.max(...rows.map((r) => r.label.length), 9) + 2;
  console.log(`${rounds} rounds, the sides alternating; times in µs, min / median over the rounds`);
  console.log('operation'.padEnd(width) + 'ours'.padStart(20) + 'peer'.padStart(20) +
    'speed-up min / median'.padStart(24) + '  target');
  let ok = true;
  for (const row of rows) {
    const ours = samples.ours.map((s) => pick(s, row.ours));
    const theirs = samples.theirs.map((s) => pick(s, row.theirs));
    const s = minMedian(theirs.map((t, i) => t / ours[i]));
    let verdict = '';
    if (row.target != null) {
      const met = s.median >= row.target;
      ok &&= met;
      verdict = `>= ${row.target}x ${met ? 'met' : 'MISSED'}`;
    }
    console.log(row.label.padEnd(width) + pair(ours).padStart(20) + pair(theirs).padStart(20) +
      `${s.min.toFixed(1)}x / ${s.median.toFixed(1)}x`.padStart(24) + '  ' + verdict);
  }
  return ok;
}
