// Notification frames of the shapes whose reading cost grew faster than their
// size in a reader with a linear key search or with copies of grown objects:
// an object that gives each of its keys twice, and objects that grow past a
// few members around a large value nested deep inside them. Sent to wallet
// connections (dev_sendHostileFrame) under a subscription no client holds, so
// that a reader pays for reading them and nothing else changes.

const repeatedKeys = ({ keys = 100000 }) => {
  const round = (value) => Array.from({ length: keys }, (_, i) => `"k${i}":${value}`).join(',');
  return `{${round(0)},${round(1)}}`;
};

// Also the fuzz seeds' shape (fuzz/make_json_seeds.mjs).
export const grownUnderNesting = ({ levels = 511, members = 33, strings = 100000 }) => {
  const rest = Array.from({ length: members - 1 }, (_, m) => `,"m${m}":${m}`).join('');
  return '{"next":'.repeat(levels) + `[${Array(strings).fill('"a"').join(',')}]` + `${rest}}`.repeat(levels);
};

// Frames the wallet cannot read, and closes its connection over: a result
// nested deeper than its reader's bound, and text that is not UTF-8 (its
// WebSocket layer refuses the frame).
const tooDeep = ({ levels = 513 }) => '['.repeat(levels) + ']'.repeat(levels);
const notUtf8 = () => '"\uFFFF"';  // the bytes of U+FFFF are replaced below

const SHAPES = { repeatedKeys, grownUnderNesting, tooDeep, notUtf8 };
export const HOSTILE_SHAPES = Object.keys(SHAPES);

export const HOSTILE_SUBSCRIPTION = 'hostile-frame';

// The frame's text (JSON.stringify cannot write a key twice), or, for
// notUtf8, its bytes: a text frame whose string holds 0xC3 0x28, no UTF-8.
export function hostileFrame (opts = {}) {
  const shape = SHAPES[opts.shape ?? 'repeatedKeys'];
  const method = opts.method ?? 'author_extrinsicUpdate';
  const text = `{"jsonrpc":"2.0","method":${JSON.stringify(method)},"params":{"subscription":"${HOSTILE_SUBSCRIPTION}","result":${shape(opts)}}}`;
  if (opts.shape !== 'notUtf8') return text;
  const [before, after] = text.split('\uFFFF');
  return Buffer.concat([Buffer.from(before), Buffer.from([0xc3, 0x28]), Buffer.from(after)]);
}
