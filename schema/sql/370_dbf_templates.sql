-- The depository's registered layouts of orders exchanged as DBF files: each image is a
-- complete DBF file without records, the id is the format number that order_descriptors
-- .template_id names. They come with the depository's directory updates; nothing is seeded.
create table dbf_templates (
    template_id  integer primary key,
    dbf_template {blob},
    description  varchar(50)
);
