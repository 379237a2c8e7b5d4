-- Orders are looked up by their outgoing number: a file of orders loaded checks each order
-- against those already there. Without the index every lookup reads the whole table.
create index orders_contr_d_id on orders (contr_d_id);
