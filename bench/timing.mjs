// The timing loop of the side-by-side scripts: mean microseconds per run of
// fn over at least minMs of wall time, after three warm-up runs.
export function time (fn, minMs = 3000) {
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
