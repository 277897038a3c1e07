// What became of every extrinsic watch (dev_watches): the statuses the node
// sent on it, every author_unwatchExtrinsic it received, and how and when the
// watch ended. A client that must cancel its watch on every way out is
// checked against this record.
//
// A watch ends once: "unwatched" (author_unwatchExtrinsic), "connection
// closed" (the client went away), "connection dropped" (a scripted drop),
// or "final status <kind>" (finalized, usurped, dropped, invalid,
// finalityTimeout: the node sends nothing after it). An unwatch that comes
// after a final status is still recorded in `unwatches`.

export class WatchLog {
  constructor (limit = 10000) {
    this.limit = limit;
    this.watches = [];
    this.byId = new Map();
    this.unwatches = [];
    this.next = 0;
  }

  opened (w) {
    const entry = { index: this.next++, subscription: w.id, hash: w.hash, openedAt: new Date().toISOString(), statuses: [], unwatched: false, end: null, endedAt: null };
    this.watches.push(entry);
    this.byId.set(w.id, entry);
    if (this.watches.length > this.limit) this.byId.delete(this.watches.shift().subscription);
  }

  status (w, status) {
    const entry = this.byId.get(w.id);
    if (!entry) return;
    entry.statuses.push(status);
    const kind = status && typeof status === 'object' && !Array.isArray(status) ? Object.keys(status)[0] : status;
    if (['finalized', 'usurped', 'dropped', 'invalid', 'finalityTimeout'].includes(kind)) this.ended(w, `final status ${kind}`);
  }

  unwatched (id, known) {
    this.unwatches.push({ subscription: id, known, receivedAt: new Date().toISOString() });
    const entry = this.byId.get(id);
    if (entry) entry.unwatched = true;
    if (known) this.ended({ id }, 'unwatched');
  }

  ended (w, how) {
    const entry = this.byId.get(w.id);
    if (!entry || entry.end) return;
    entry.end = how;
    entry.endedAt = new Date().toISOString();
  }

  since (index = 0) { return this.watches.filter((e) => e.index >= index); }
}
