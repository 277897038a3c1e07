// Scripted answers per method (dev_setMethodBehaviour) and the log of the
// requests the node received (dev_requestLog).
//
// A behaviour may aim at some requests only: `params` lists leading
// parameters a request must have (each compared as JSON), `nth` skips the
// matching requests before the nth (1-based, counted from when it was set),
// and `times` says for how many matching requests it answers from then on.
// Several behaviours may stand for one method; the first that takes a
// request answers it, and one without `params` and `nth` replaces them all.

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

export class MethodBehaviours {
  constructor () {
    this.byMethod = new Map(); // method -> [behaviour]
  }

  set (method, behaviour) {
    const list = (behaviour.params === undefined && behaviour.nth === undefined) ? [] : (this.byMethod.get(method) || [])
      .filter((b) => !(same(b.params, behaviour.params) && b.nth === behaviour.nth));
    list.push({ ...behaviour, seen: 0 });
    this.byMethod.set(method, list);
  }

  clear (method) { this.byMethod.delete(method); }
  clearAll () { this.byMethod.clear(); }

  // The behaviour that answers this request, or undefined; counts it.
  take (method, params) {
    const list = this.byMethod.get(method);
    if (!list) return undefined;
    for (const b of list) {
      if (b.params !== undefined && !(Array.isArray(params) && b.params.every((p, i) => same(p, params[i])))) continue;
      b.seen += 1;
      if (b.nth !== undefined && b.seen < b.nth) continue;
      if (b.times !== undefined && --b.times <= 0) {
        list.splice(list.indexOf(b), 1);
        if (!list.length) this.byMethod.delete(method);
      }
      return b;
    }
    return undefined;
  }
}

// Every request except the dev_ controls, in arrival order; the oldest go
// once there are more than `limit`.
export class RequestLog {
  constructor (limit = 10000) {
    this.limit = limit;
    this.entries = [];
    this.next = 0;
  }

  add (method, params, via) {
    this.entries.push({ index: this.next++, method, params, via, receivedAt: new Date().toISOString() });
    if (this.entries.length > this.limit) this.entries.shift();
  }

  since (index = 0) { return this.entries.filter((e) => e.index >= index); }
  clear () { this.entries = []; }
}
